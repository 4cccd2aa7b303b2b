"""The private desktop of a scenario run: an X display, a D-Bus session bus and the accessibility bus on it.

Every process started here is stopped by Desktop.stop() (and by Processes.stop_all() for a scenario's own),
newest first, so nothing outlives the run.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class Processes:
    """The processes one owner started; stop_all() ends them newest first."""

    def __init__(self):
        self._running = []

    def start(self, name, argv, env=None, stdout=None, stderr=None, **options):
        process = subprocess.Popen(argv, env=env, stdout=stdout or subprocess.DEVNULL,
                                   stderr=stderr or subprocess.DEVNULL, start_new_session=True, **options)
        self._running.append((name, process))
        return process

    def stop(self, process, grace=10):
        """Ends one process (its whole session: a helper's children too) and forgets it."""
        self._running = [(n, p) for n, p in self._running if p is not process]
        if process.poll() is not None:
            return
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                return
            try:
                process.wait(wait)
                return
            except subprocess.TimeoutExpired:
                continue

    def stop_all(self):
        for _, process in reversed(list(self._running)):
            self.stop(process)


def wait_until(condition, timeout, what, interval=0.1):
    """Polls condition() until it answers something true and returns that; fails naming what it waited for."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # a widget that went away between two looks: look again
            last_error = error
        if time.monotonic() > deadline:
            suffix = f" (last error: {last_error})" if last_error else ""
            raise TimeoutError(f"waited {timeout} s for {what}{suffix}")
        time.sleep(interval)


class Desktop:
    """Xvfb, a session bus and the AT-SPI bus, private to this run. Sets this process's environment to them."""

    # Wide enough for the two clients side by side (each window is moved to its own half).
    WIDTH, HEIGHT = 2200, 900

    def __init__(self, folder):
        self.folder = folder
        self.processes = Processes()
        self.env = {}
        # The run's own name of the display's socket file (see in_network_of).
        self._socket_folder = None

    @staticmethod
    def _free_display_number():
        """A display number no X server holds: neither its lock file nor its socket file exists."""
        # Far from the low numbers that "-displayfd" servers and xvfb-run take on a shared machine. A
        # "-displayfd" server writes no lock file, so another server started for that number would take
        # over its socket file on the way and remove it on leaving: the clients of a call network's
        # namespace, which reach the display through that file only, would lose it.
        start = 300 + os.getpid() % 400
        for number in list(range(start, 700)) + list(range(300, start)):
            if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return number
        raise RuntimeError("no free display number")

    def _start_display(self):
        """Starts Xvfb and answers its display once a client can speak to it (None when it cannot)."""
        display = f":{self._free_display_number()}"
        # A numbered server keeps a lock file for its display, which other servers respect. "-noreset": a
        # server left by its last client starts over, and then makes its socket anew when the file is missing,
        # which leaves the run's second name of it (see in_network_of) naming a closed socket.
        with open(os.path.join(self.folder, "xvfb.log"), "ab") as log:
            xvfb = self.processes.start(
                "Xvfb", ["Xvfb", display, "-noreset", "-nolisten", "tcp", "-screen", "0",
                         f"{self.WIDTH}x{self.HEIGHT}x24"], stdout=log, stderr=log)
        try:
            wait_until(lambda: xvfb.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), 30,
                       "the display's socket")
        except TimeoutError:
            pass
        answer = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                                capture_output=True, timeout=30)
        if xvfb.poll() is None and answer.returncode == 0:
            return display
        self.processes.stop(xvfb)
        return None

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        # Other programs on the machine start displays too: a display lost to one of them is made again.
        for _ in range(3):
            display = self._start_display()
            if display:
                break
        else:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = display
        # A second name of the socket file, on its file system (a hard link), in a folder of the run's own.
        self._socket_folder = tempfile.mkdtemp(prefix="murvel-display-", dir="/tmp")
        os.link(f"/tmp/.X11-unix/X{display[1:]}", os.path.join(self._socket_folder, f"X{display[1:]}"))

        bus = self.processes.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE)
        address = bus.stdout.readline().strip().decode()
        bus.stdout.close()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Qt speaks to the accessibility bus without waiting for a screen reader to ask for it.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"
        os.environ.update(self.env)
        self.processes.start("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                             env=dict(os.environ))
        # The launcher owns org.a11y.Bus once the accessibility bus runs.
        wait_until(self._accessibility_bus_address, 20, "the accessibility bus")

    def in_network_of(self, pid, argv):
        """The command run in the network namespace of the process pid, seeing the display as this run does.

        A program there reaches the display only through its socket file in /tmp/.X11-unix: the display's
        abstract socket belongs to the machine's own network namespace. An X server started in another network
        namespace, where every abstract name is free, takes over the socket file of the number it picks, lock
        file or not, and removes it when it goes: a program of ours started after that, or opening a second
        connection then (a screen share's capture), could not connect. So the program runs in a mount namespace
        of its own whose /tmp/.X11-unix is the run's folder holding the display's socket under its name.
        """
        target = ["nsenter", "--target", str(pid)]
        # As root the namespace is entered alone; otherwise with the process's user namespace too, which gives
        # the right to mount in a mount namespace of its own.
        target += ["--net"] if os.getuid() == 0 else ["--user", "--net", "--preserve-credentials"]
        return target + ["--", "unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                         'mount --bind "$0" /tmp/.X11-unix && exec "$@"', self._socket_folder, *argv]

    def _accessibility_bus_address(self):
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, text=True, timeout=10)
        return answer.returncode == 0 and answer.stdout.strip()

    def screenshot(self, path, window=None):
        """Saves the window (an X id) or the whole screen as a PNG; a failure to take it is no failure of the run."""
        subprocess.run(["import", "-window", window or "root", path], env=dict(os.environ),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def stop(self):
        self.processes.stop_all()
        if self._socket_folder:
            shutil.rmtree(self._socket_folder, ignore_errors=True)
            self._socket_folder = None
