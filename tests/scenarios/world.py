"""The development server and the signed-in clients of one scenario, each client in a profile of its own."""

import glob
import os
import re
import shutil
import sqlite3
import subprocess
import time

import ui
from desktop import Processes, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SOUND_SCRIPT = os.path.join(HERE, "..", "..", "scripts", "dev_sound.sh")


class Skipped(Exception):
    """The machine cannot give the scenario what it needs (a network namespace): it is skipped, saying why."""


# The seeded accounts (tools/dev_server/seed.json) the scenarios sign in as.
ACCOUNTS = {
    "Ada Lovelace": {"id": 10001, "login": "ada", "password": "dev-password-ada"},
    "Grace Hopper": {"id": 10002, "login": "grace", "password": "dev-password-grace"},
}


class DevServer:
    """tools/dev_server on 127.0.0.1, logging every API request it is asked."""

    def __init__(self, world, extra_arguments=()):
        self.world = world
        self.folder = os.path.join(world.folder, "server")
        self.request_log = os.path.join(self.folder, "requests.log")
        self.extra_arguments = list(extra_arguments)
        self.process = None

    def start(self, deployment_file):
        os.makedirs(self.folder, exist_ok=True)
        ready = os.path.join(self.folder, "ready")
        argv = [os.path.join(self.world.bin_dir, "murvel_dev_server"),
                "--certificate-file", os.path.join(self.folder, "certificate.pem"),
                "--deployment-file", deployment_file, "--request-log", self.request_log] + self.extra_arguments
        with open(ready, "wb") as out, open(os.path.join(self.folder, "server.log"), "wb") as err:
            self.process = self.world.processes.start("server", argv, env=dict(os.environ, **self.world.environment),
                                                      stdout=out, stderr=err)

        def listening():
            if self.process.poll() is not None:
                return "stopped"
            with open(ready) as lines:
                return any(line.startswith("api ") for line in lines)
        # Said after the wait: what its condition raises, the wait takes for a passing fault and looks again.
        if wait_until(listening, 60, "the development server to listen") == "stopped":
            if "no call network" in self.log():
                raise Skipped(self.log().strip().splitlines()[-1])
            raise RuntimeError("the development server stopped: " + self.log()[-2000:])

    @property
    def origin(self):
        """The server's address ("https://127.0.0.1:<port>"), as its first line announces it."""
        with open(os.path.join(self.folder, "ready")) as lines:
            api = next(line for line in lines if line.startswith("api ")).split()[1]
        return api.split("/api")[0]

    def log(self):
        with open(os.path.join(self.folder, "server.log"), errors="replace") as log:
            return log.read()

    def requests(self, path_part=""):
        """The paths asked so far (one per request), those holding path_part when given."""
        with open(self.request_log) as log:
            paths = [line.split(" ", 1)[1].strip() for line in log if " " in line]
        return [p for p in paths if path_part in p]


class Client:
    """One person's Murvel: its profile, its process, its window and its accessibility tree."""

    def __init__(self, world, person, column):
        self.world = world
        self.person = person
        self.account = ACCOUNTS[person]
        self.first_name = person.split()[0]
        self.column = column
        self.folder = os.path.join(world.folder, self.first_name.lower())
        self.process = None
        self.run_count = 0
        self.sound_server = None
        self._make_profile()

    def _make_profile(self):
        for sub in ("data", "config/Murvel", "cache", "state", "runtime", "documents", "Downloads", "tmp"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        # The runtime folder holds the single-instance file: private to the user, as the platform makes it.
        os.chmod(os.path.join(self.folder, "runtime"), 0o700)
        with open(os.path.join(self.folder, "config", "user-dirs.dirs"), "w") as dirs:
            dirs.write(f'XDG_DOCUMENTS_DIR="{self.folder}/documents"\nXDG_DOWNLOAD_DIR="{self.folder}/Downloads"\n')

    @property
    def deployment_file(self):
        return os.path.join(self.folder, "config", "Murvel", "deployment.json")

    def env(self):
        env = dict(os.environ)
        env.update({"HOME": self.folder, "TMPDIR": os.path.join(self.folder, "tmp"),
                    "XDG_DATA_HOME": os.path.join(self.folder, "data"),
                    "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
                    "XDG_STATE_HOME": os.path.join(self.folder, "state"),
                    "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
                    "QT_QPA_PLATFORM": "xcb"})
        if self.sound_server:
            env["PULSE_SERVER"] = self.sound_server
        env.update(self.world.environment)
        return env

    # A sound server of her own (scripts/dev_sound.sh): its microphone carries a tone, its speaker is recorded.
    @property
    def sound_folder(self):
        return os.path.join(self.folder, "sound")

    def start_sound(self, frequency):
        missing = [tool for tool in ("pulseaudio", "pactl", "parec") if not shutil.which(tool)]
        if missing:
            raise Skipped(f"the sound tools are not installed: {', '.join(missing)} (scripts/packages.txt lists them)")
        # Off the desktop's session bus: two daemons on one bus would both claim the sound server's name there.
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        answer = subprocess.run(["bash", SOUND_SCRIPT, "start", self.sound_folder, str(frequency)], env=env,
                                capture_output=True, text=True, timeout=60)
        if answer.returncode != 0:
            raise RuntimeError(f"{self.first_name}'s sound server did not start: {answer.stderr.strip()}")
        self.sound_server = answer.stdout.strip()

    def stop_sound(self):
        if self.sound_server:
            subprocess.run(["bash", SOUND_SCRIPT, "stop", self.sound_folder], check=False, timeout=60)
            self.sound_server = None

    def heard_frequency(self, seconds=1):
        """The dominant frequency (Hz) her speaker played over the next seconds, or None when it was silent."""
        recording = os.path.join(self.sound_folder, "heard.raw")
        subprocess.run(["bash", SOUND_SCRIPT, "record", self.sound_folder, str(seconds), recording], check=True,
                       timeout=seconds + 30)
        answer = subprocess.run(["bash", SOUND_SCRIPT, "frequency", recording], capture_output=True, text=True,
                                check=True, timeout=60).stdout.strip()
        return None if answer == "silent" else int(answer)

    def sign_in(self):
        """Writes the seeded account's login record into the profile, as the development run does."""
        subprocess.run([os.path.join(self.world.bin_dir, "murvel_dev_profile"), "--account",
                        str(self.account["id"])], env=self.env(), check=True, capture_output=True, timeout=60)

    def start(self, arguments=()):
        """Starts the client; "--open <route>" arguments mark the run a development run, as scripts/run does."""
        self.run_count += 1
        name = f"client-{self.run_count}"
        env = self.env()
        if "--open" in arguments:
            env["MURVEL_DEVELOPMENT"] = "1"
        # On a loaded machine a client now and then finds the display refusing its connection while the
        # display answers others: that start is made again (its log stays beside the next one's).
        for attempt in range(3):
            err_path = os.path.join(self.folder, name + (f".{attempt}" if attempt else "") + ".err")
            with open(os.path.join(self.folder, name + ".out"), "wb") as out, open(err_path, "wb") as err:
                self.process = self.world.processes.start(
                    self.first_name,
                    self.world.in_call_network([os.path.join(self.world.bin_dir, "Murvel"), *arguments]),
                    env=env, stdout=out, stderr=err)
            found = wait_until(
                lambda: "stopped" if self.process.poll() is not None else ui.application(self.process.pid), 60,
                f"{self.first_name}'s client on the accessibility bus")
            if found != "stopped":
                self.app = found
                break
            with open(err_path, errors="replace") as log:
                refused = "could not connect to display" in log.read()
            if not refused or attempt == 2:
                self._alive()
            print(f"  ({self.first_name}'s client could not connect to the display; started again)", flush=True)
        window = wait_until(lambda: self._alive() and self.windows(), 60, f"{self.first_name}'s window")[0]
        # No window manager: each client's window is placed in a column of its own, so a click lands on its
        # own window.
        subprocess.run(["xdotool", "windowmove", window, str(self.column * 1100), "0"], check=False)
        # Signed in and ready: the main page lists the conversations (the rail takes clicks from then on), or
        # the page opened in its place shows its buttons.
        ready_role = "push button" if "--open" in arguments else "list item"
        wait_until(lambda: self._alive() and ui.find_all(self.app, ready_role), 60,
                   f"{self.first_name}'s first page")

    def _alive(self):
        if self.process.poll() is not None:
            display = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True)
            raise RuntimeError(f"{self.first_name}'s client stopped (exit {self.process.returncode}; the display "
                               f"answers {display.returncode}: {display.stdout.strip()}{display.stderr.strip()})")
        return True

    def stop(self):
        if self.process:
            self.world.processes.stop(self.process)
            self.process = None

    def windows(self, title=None):
        """The X ids of the client's visible windows, the main window first (those of that title when given)."""
        named = ["--all", "--name", "^" + re.escape(title) + "$"] if title else []
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), *named],
                               capture_output=True, text=True)
        return found.stdout.split()

    def screenshots(self, prefix):
        paths = []
        for index, window in enumerate(self.windows() if self.process else []):
            path = f"{prefix}-{self.first_name.lower()}-{index}.png"
            self.world.desktop.screenshot(path, window)
            paths.append(path)
        return paths

    # The database: read-only, beside the running client (its journal is a write-ahead log).
    def database_files(self):
        return sorted(glob.glob(os.path.join(self.folder, "data", "**", "*.db"), recursive=True))

    def stored_messages(self, channel):
        """(text, kind, read, sender) of each message of the conversation's table, oldest first."""
        return self.query(f"dev_user_{self.account['id']}.db",
                          f'SELECT text, mType, isRead, nickName FROM "{channel}" ORDER BY timeToken')

    def query(self, database_name, sql, parameters=()):
        matches = [f for f in self.database_files() if os.path.basename(f) == database_name]
        if not matches:
            raise AssertionError(f"{self.first_name} has no database {database_name}: {self.database_files()}")
        connection = sqlite3.connect(f"file:{matches[0]}?mode=ro", uri=True, timeout=10)
        try:
            return connection.execute(sql, parameters).fetchall()
        finally:
            connection.close()


class World:
    """A scenario's server and two clients: Ada Lovelace (left) and Grace Hopper (right)."""

    def __init__(self, desktop, bin_dir, folder, server_arguments=(), sounds=None, environment=None):
        self.desktop = desktop
        # Variables of the development run for the server, the profile helper and the clients.
        self.environment = dict(environment or {})
        self.bin_dir = bin_dir
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.processes = Processes()
        self.server = DevServer(self, server_arguments)
        self.ada = Client(self, "Ada Lovelace", 0)
        self.grace = Client(self, "Grace Hopper", 1)
        self.clients = [self.ada, self.grace]
        # First name -> the tone of her microphone: those clients get a sound server of their own.
        self.sounds = sounds or {}
        self.call_network = "--call-network" in self.server.extra_arguments

    def in_call_network(self, argv):
        """The command run in the server's network namespace when it made one (its call network), else as it is."""
        if not self.call_network:
            return argv
        return self.desktop.in_network_of(self.server.process.pid, argv)

    def start(self, arguments=None):
        """Starts the server and both clients signed in; arguments maps a client to its program arguments."""
        arguments = arguments or {}
        self.server.start(self.ada.deployment_file)
        for client in self.clients[1:]:
            shutil.copy(self.ada.deployment_file, client.deployment_file)
        for client in self.clients:
            client.sign_in()
        for client in self.clients:
            if client.first_name in self.sounds:
                client.start_sound(self.sounds[client.first_name])
        for client in self.clients:
            client.start(arguments.get(client.first_name, ()))

    def screenshots(self, prefix):
        shots = []
        for client in self.clients:
            shots += client.screenshots(prefix)
        screen = prefix + "-screen.png"
        self.desktop.screenshot(screen)
        return shots + [screen]

    def stop(self):
        self.processes.stop_all()
        for client in self.clients:
            client.stop_sound()
