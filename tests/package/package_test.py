#!/usr/bin/env python3
"""The Debian package of this build, as a user gets it.

Makes the package with CPack, checks what it holds and says about itself, extracts it into a temporary root
(dpkg -x, no root rights needed), starts the installed launcher there on a private Xvfb display with a fresh
profile, waits for the sign-in page's window, and checks every file the program mapped or opened: each is
either inside the package or belongs to a Debian package that the package's dependencies bring.

Exit 0: passed; 77: skipped (the reason is printed); anything else: failed.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
START_LIMIT = 60  # seconds until the window shows; it takes about one on an idle machine
SETTLE = 3  # what the sign-in page loads on its own after it shows is loaded within this time

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def skip(reason):
    print("SKIPPED: " + reason, flush=True)
    sys.exit(SKIP)


def run(command, **kwargs):
    return subprocess.run(command, check=False, capture_output=True, text=True, **kwargs)


def make_package(build_dir, work):
    """The .deb made from the build folder, in work/; none when CPack fails."""
    started = time.monotonic()
    made = run(["cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work])
    print(f"cpack: {time.monotonic() - started:.0f} s", flush=True)
    packages = [name for name in os.listdir(work) if name.endswith(".deb")]
    if made.returncode != 0 or len(packages) != 1:
        fail("cpack did not make one package:\n" + made.stdout + made.stderr)
        return None
    return os.path.join(work, packages[0])


def check_contents(deb, build_dir):
    """What the package holds: the program's parts, nothing of the development tools, tests or gallery."""
    listing = run(["dpkg-deb", "--contents", deb]).stdout
    files = sorted(line.split()[5][1:] for line in listing.splitlines() if not line.startswith("d"))
    print("--- files (assets summarised) ---")
    assets = [name for name in files if "/data/assets/" in name]
    for name in files:
        if "/data/assets/" not in name:
            print(name)
    print(f"/usr/lib/murvel/data/assets/: {len(assets)} files")
    for needed in ["/usr/bin/murvel", "/usr/lib/murvel/Murvel", "/usr/lib/murvel/data/app.so",
                   "/usr/share/applications/murvel.desktop", "/usr/share/icons/hicolor/scalable/apps/murvel.svg",
                   "/usr/share/icons/hicolor/48x48/apps/murvel.png",
                   "/usr/share/icons/hicolor/256x256/apps/murvel.png",
                   "/usr/share/metainfo/app.murvel.Murvel.metainfo.xml"]:
        if needed not in files:
            fail(f"the package lacks {needed}")
    # Every library of the app code's folder is one the app code may load: the package holds them all, but
    # app_dev.so, the app code with every symbol exported that the tests and tools link.
    data_dir = os.path.join(build_dir, "bin", "data")
    for name in sorted(os.listdir(data_dir)):
        if name.endswith(".so") and name != "app_dev.so" and f"/usr/lib/murvel/data/{name}" not in files:
            fail(f"the package lacks the app code's library {name} (made with murvel_app_library or "
                 "murvel_program_part? or a stale file of an older build?)")
    for name in (name for name in files if "/data/assets/" not in name):
        if re.search(r"dev_server|dev_profile|murvel_dev|app_dev|gallery|test|bench|fake|loopback|probe", name,
                     re.IGNORECASE):
            fail(f"the package holds {name}, which is no part of the program")
    return files


def check_metadata(deb, root):
    control = run(["dpkg-deb", "--field", deb, "Package", "Version", "Architecture", "Depends", "Recommends"])
    print("--- control ---\n" + control.stdout, flush=True)
    depends = run(["dpkg-deb", "--field", deb, "Depends"]).stdout.strip()
    names = [re.split(r"[\s(]", part.strip())[0] for part in depends.split(",") if part.strip()]
    for name in names:
        if name.endswith("-dev"):
            fail(f"the package depends on the development package {name}")
    validators = [(["desktop-file-validate", os.path.join(root, "usr/share/applications/murvel.desktop")]),
                  (["appstreamcli", "validate", "--no-net",
                    os.path.join(root, "usr/share/metainfo/app.murvel.Murvel.metainfo.xml")])]
    for command in validators:
        if not shutil.which(command[0]):
            fail(f"{command[0]} is not installed")
            continue
        checked = run(command)
        print(f"--- {' '.join(os.path.basename(part) for part in command)}: exit {checked.returncode}\n"
              + checked.stdout + checked.stderr, flush=True)
        if checked.returncode != 0:
            fail(f"{command[0]} refuses the package's file")
    return names


class Display:
    """A private Xvfb that picks a free display number and names it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1280x860x24"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            number = answer.readline().strip()
        self.name = f":{number}" if number else ""

    def stop(self):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()


def fresh_profile(home, root, api_port):
    """Home and XDG folders of their own, the package's shared files among the system's (as if installed);
    every service of the deployment on a closed port of 127.0.0.1."""
    for folder in ["data", "config/Murvel", "cache", "state", "runtime", "tmp"]:
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    origin = f"127.0.0.1:{api_port}"
    with open(os.path.join(home, "config/Murvel/deployment.json"), "w", encoding="utf-8") as out:
        out.write('{"api_host": "%s", "web_service_host": "%s", "realtime_origin": "%s", '
                  '"club_service_host": "%s", "media_server": "wss://%s", '
                  '"agreement_address": "https://%s/agreement"}\n' % ((origin,) * 6))
    return {"PATH": "/usr/bin:/bin", "HOME": home, "TMPDIR": os.path.join(home, "tmp"), "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "XDG_DATA_DIRS": os.path.join(root, "usr/share") + ":/usr/local/share:/usr/share"}


def program_pid(program):
    """The process whose program file is the given one; 0 when none runs."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == program:
                    return int(entry)
            except OSError:
                pass
    return 0


def program_window(display):
    """The line of xwininfo that names a mapped window of the program's class (the desktop entry's
    StartupWMClass), or an empty text."""
    tree = run(["xwininfo", "-root", "-tree"], env={"DISPLAY": display}).stdout
    for line in tree.splitlines():
        size = re.search(r'\("Murvel" "Murvel"\)\s+(\d+)x(\d+)', line)
        if size and int(size.group(1)) > 100 and int(size.group(2)) > 100:
            return line.strip()
    return ""


def window_icon_sizes(display, window):
    """The sizes of the icon that the window offers the desktop (_NET_WM_ICON)."""
    answer = run(["xprop", "-id", window.split()[0], "_NET_WM_ICON"], env={"DISPLAY": display}).stdout
    return re.findall(r"Icon \((\d+ x \d+)\)", answer)


def file_paths_of_maps(pid):
    paths = set()
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        for line in maps:
            parts = line.split(maxsplit=5)
            if len(parts) == 6 and parts[5].startswith("/"):
                paths.add(parts[5].strip().removesuffix(" (deleted)"))
    return paths


def opens_of_trace(trace_file):
    """Files opened successfully, and files asked for that did not exist, by every process of the trace."""
    opened, missing = set(), set()
    if not os.path.exists(trace_file):
        return opened, missing
    pattern = re.compile(r'open(?:at)?\((?:AT_FDCWD|\d+), "([^"]+)".*\) = (-?\d+)( ENOENT)?')
    with open(trace_file, encoding="utf-8", errors="replace") as trace:
        for line in trace:
            found = pattern.search(line)
            if not found:
                continue
            if int(found.group(2)) >= 0:
                opened.add(found.group(1))
            elif found.group(3):
                missing.add(found.group(1))
    return opened, missing


def owners(paths):
    """The Debian packages that own each path, under its own name, the name it links to or the other name of a
    merged /usr; paths no package owns are left out."""
    def aliases(path):
        for name in dict.fromkeys([path, os.path.realpath(path)]):
            yield name
            for merged, unmerged in (("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
                if name.startswith(merged):
                    yield unmerged + name[len(merged):]
                elif name.startswith(unmerged):
                    yield merged + name[len(unmerged):]

    names = {path: list(dict.fromkeys(aliases(path))) for path in paths}
    asked = sorted({alias for group in names.values() for alias in group})
    found = {}
    for start in range(0, len(asked), 200):
        answer = run(["dpkg-query", "--search"] + asked[start:start + 200]).stdout
        for line in answer.splitlines():
            packages, _, path = line.partition(": ")
            if path:
                found[path] = [name.split(":")[0] for name in packages.split(", ")]
    result = {}
    for path, group in names.items():
        packages = [package for alias in group for package in found.get(alias, [])]
        if packages:
            result[path] = list(dict.fromkeys(packages))
    return result


def installed_closure(depends):
    """The installed packages that the dependencies bring, with everything they depend on, and the essential
    ones every Debian system has."""
    listing = run(["dpkg-query", "--show", "--showformat",
                   "${Package}\t${Essential}\t${Provides}\t${Depends}, ${Pre-Depends}\n"]).stdout
    depends_of, providers, essential = {}, {}, set()
    for line in listing.splitlines():
        package, is_essential, provides, needs = (line.split("\t") + ["", "", ""])[:4]
        depends_of[package] = [re.split(r"[\s(:]", part.strip())[0]
                               for part in re.split(r"[,|]", needs) if part.strip()]
        for provided in re.split(r",", provides):
            if provided.strip():
                providers.setdefault(re.split(r"[\s(]", provided.strip())[0], []).append(package)
        if is_essential == "yes":
            essential.add(package)
    reached, queue = set(), list(depends) + sorted(essential)
    while queue:
        name = queue.pop()
        for package in [name] + providers.get(name, []):
            if package in depends_of and package not in reached:
                reached.add(package)
                queue.extend(depends_of[package])
    return reached


# Files that no package owns and that a Debian system makes itself: caches, the loader's cache, the locale
# archive, the machine id.
GENERATED = re.compile(r"^/var/cache/|^/var/lib/dbus/|^/usr/lib/locale/|\.cache$|^/usr/share/mime/")
# The system's configuration, whichever package brought it, read wherever the libraries look for it.
CONFIGURATION = re.compile(r"^/etc/|^/usr/share/fontconfig/|^/usr/share/locale/locale\.alias$")
# Folders whose every file is read to choose among them: Qt reads the metadata of each plug-in of a kind and
# loads (maps) only the one it picks.
SCANNED = re.compile(r"/qt6/plugins/")


def linked_libraries(root):
    """The libraries that the package's programs and libraries link, as the loader finds them from the
    installed tree: the libraries the app code loads later (browser, PDF, media) and their own. A library the
    loader does not find is a failure."""
    found = set()
    folder = os.path.join(root, "usr/lib/murvel")
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            if not (name.endswith(".so") or name == "Murvel"):
                continue
            listing = run(["ldd", path]).stdout
            for line in listing.splitlines():
                if "not found" in line:
                    fail(f"{path[len(root):]} links {line.split()[0]}, which the loader does not find")
                resolved = re.search(r"=> (/\S+)", line)
                if resolved:
                    found.add(os.path.realpath(resolved.group(1)))
    return found


def check_loaded_files(mapped, opened, root, home, depends):
    """Each file that the program mapped or opened is the package's own (inside root), the profile's, the
    system's configuration, or a file of a Debian package that the dependencies bring."""
    outside = set()
    for path in mapped | opened:
        if path.startswith(root + "/"):
            continue
        if path.startswith((home + "/", "/proc/", "/sys/", "/dev/", "/memfd:")):
            continue
        if not os.path.isfile(path) or CONFIGURATION.search(path) or CONFIGURATION.search(os.path.realpath(path)):
            continue
        if path not in mapped and SCANNED.search(path):
            continue
        outside.add(path)
    owned = owners(outside)
    reached = installed_closure(depends)
    for path in sorted(outside):
        if path in owned:
            if not any(package in reached for package in owned[path]):
                fail(f"{path} of {', '.join(owned[path])} is loaded, and no dependency of the package brings it")
        elif not GENERATED.search(path):
            fail(f"{path} is loaded, and neither the package nor any Debian package holds it")
    print(f"files mapped, opened or linked: {len(mapped | opened)}; of Debian packages: {len(outside)}", flush=True)


def start_program(root, environment, display, trace_file):
    """The installed launcher under strace (following every process it starts, recording the files they
    open) when strace can trace here; else alone, the trace left out."""
    launcher = os.path.join(root, "usr/bin/murvel")
    environment = dict(environment, DISPLAY=display)
    output = open(os.path.join(environment["HOME"], "murvel.log"), "w", encoding="utf-8")
    if shutil.which("strace"):
        probe = run(["strace", "-o", "/dev/null", "true"])
        if probe.returncode == 0:
            command = ["strace", "-f", "-qq", "-e", "trace=open,openat", "-e", "signal=none", "-o", trace_file,
                       launcher]
            return subprocess.Popen(command, env=environment, stdout=output, stderr=subprocess.STDOUT), True
        print("strace cannot trace here; the opened files are not checked: " + probe.stderr.strip())
    else:
        print("strace is not installed; the opened files are not checked")
    return subprocess.Popen([launcher], env=environment, stdout=output, stderr=subprocess.STDOUT), False


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


def run_installed_program(root, work, depends, output_dir):
    home = os.path.join(work, "home")
    # A bound port that never listens: every request of the program is refused at once on 127.0.0.1.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    environment = fresh_profile(home, root, closed.getsockname()[1])
    display = Display()
    if not display.name:
        display.stop()
        skip("Xvfb does not start here")
    trace_file = os.path.join(work, "trace")
    program_file = os.path.join(root, "usr/lib/murvel/Murvel")
    launcher, traced = start_program(root, environment, display.name, trace_file)
    log_file = os.path.join(home, "murvel.log")
    try:
        deadline = time.monotonic() + START_LIMIT
        window, pid = "", 0
        while time.monotonic() < deadline and launcher.poll() is None and not window:
            time.sleep(0.3)
            pid = pid or program_pid(program_file)
            window = program_window(display.name) if pid else ""
        if not window:
            with open(log_file, encoding="utf-8", errors="replace") as log:
                fail("the installed program showed no window; its output:\n" + log.read()[-4000:])
            return
        time.sleep(SETTLE)
        print("window: " + (program_window(display.name) or window), flush=True)
        # The installed icon theme's program icon, which the window manager shows for the window.
        icons = window_icon_sizes(display.name, window)
        print("window icon sizes: " + (", ".join(icons) or "none"))
        if not icons:
            fail("the window offers no icon: the installed program icon was not found")
        mapped = file_paths_of_maps(pid)
        if shutil.which("import"):
            shot = os.path.join(output_dir, "installed_program.png")
            run(["import", "-window", "root", shot], env={"DISPLAY": display.name})
            print("screenshot: " + shot)
        with open(log_file, encoding="utf-8", errors="replace") as log:
            output = log.read()
        # The sign-in page of a fresh profile is the QR login, which asks the server for a code at once.
        if "usercenter/user/pc/apply_login" not in output:
            fail("the window is not the sign-in page: it asked for no sign-in code")
        for part in ["usr/lib/murvel/data/app.so", "usr/lib/murvel/libmurvel_engine.so",
                     "usr/lib/murvel/libmurvel_platform.so"]:
            if os.path.join(root, part) not in mapped:
                fail(f"the program did not map the package's {part}")

        # One instance per user: a second start ends at once and leaves the first alone.
        second = run([os.path.join(root, "usr/bin/murvel")], env=dict(environment, DISPLAY=display.name),
                     timeout=60)
        if second.returncode != 0 or "App is already running" not in second.stdout:
            fail(f"a second start did not end as the second instance (exit {second.returncode}):\n"
                 + second.stdout[-2000:] + second.stderr[-2000:])
        if launcher.poll() is not None:
            fail("the first instance ended when the second started")
    finally:
        stop(launcher)
        display.stop()
        closed.close()

    opened, missing = opens_of_trace(trace_file) if traced else (set(), set())
    # The trace holds the first start and whatever it started; the second start ran outside it.
    check_loaded_files(mapped | linked_libraries(root), opened, root, home, depends)
    for path in sorted(missing):
        if path.startswith(os.path.join(root, "usr/lib/murvel/data/assets") + "/"):
            fail(f"the program looked for {path[len(root):]}, which the package lacks")
    assets = sorted(path[len(root):] for path in opened if "/data/assets/" in path)
    print("assets opened: " + (", ".join(assets) or "none"), flush=True)
    if traced and not assets:
        fail("the sign-in page opened none of the package's assets")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--output-dir", required=True)
    arguments = parser.parse_args()
    build_dir = os.path.abspath(arguments.build_dir)
    if not (os.path.exists(os.path.join(build_dir, "bin", "Murvel")) and
            os.path.exists(os.path.join(build_dir, "bin", "data", "app.so")) and
            os.path.exists(os.path.join(build_dir, "CPackConfig.cmake"))):
        skip(f"the program is not built in {build_dir} (bin/Murvel, bin/data/app.so): no package to make")
    for tool in ["cpack", "dpkg-deb", "dpkg-shlibdeps", "Xvfb", "xwininfo", "xprop"]:
        if not shutil.which(tool):
            skip(f"{tool} is not installed (scripts/packages.txt lists its package)")
    os.makedirs(arguments.output_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="murvel-package-") as work:
        deb = make_package(build_dir, work)
        if deb:
            check_contents(deb, build_dir)
            root = os.path.join(work, "root")
            run(["dpkg", "-x", deb, root])
            depends = check_metadata(deb, root)
            run_installed_program(root, work, depends, arguments.output_dir)
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
