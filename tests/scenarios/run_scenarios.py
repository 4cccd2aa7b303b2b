#!/usr/bin/python3
"""Runs scenarios of two people using Murvel, one after another, on a private desktop.

    run_scenarios.py --bin build/bin --out build/tests/scenarios/runs texts_and_kinds nickname ...

Each scenario gets a fresh development server and two freshly signed-in clients (Ada Lovelace on the left,
Grace Hopper on the right), prints its steps, and on a failure saves a screenshot of every window and the
accessibility tree of each client into --out. Exit status: 0 when all passed, 1 when one failed, 77 when the
machine lacks what the scenarios need (CTest reports that as skipped).
"""

import argparse
import importlib
import os
import shutil
import signal
import sys
import time
import traceback

# The scenarios run from the source folder: no bytecode is left there.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

NEEDED_PROGRAMS = ["Xvfb", "dbus-daemon", "dbus-send", "xdotool", "import"]


def missing_tools():
    missing = [p for p in NEEDED_PROGRAMS if not shutil.which(p)]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


from desktop import wait_until  # noqa: E402


class Session:
    """What a scenario works with: the world, the two people and the step log."""

    def __init__(self, world, started):
        from people import Person
        self.world = world
        self.server = world.server
        self._started = started
        self.ada = Person(world.ada, self.step)
        self.grace = Person(world.grace, self.step)

    def step(self, text):
        print(f"  [{time.monotonic() - self._started:5.1f} s] {text}", flush=True)

    def check(self, condition, what):
        if not condition:
            raise AssertionError(what)
        self.step(f"  ok: {what}")

    def expect_soon(self, read, expected, what, timeout=30):
        """Waits until read() answers expected (the client may count in steps); fails with what it last saw."""
        seen = []

        def settled():
            seen.append(read())
            return seen[-1] == expected
        try:
            wait_until(settled, timeout, what)
        except TimeoutError:
            raise AssertionError(f"{what}: expected {expected!r} within {timeout} s, saw {seen[-1:]!r}")
        self.step(f"  ok: {what}: {expected!r}")

    def expect(self, actual, expected, what):
        if actual != expected:
            raise AssertionError(f"{what}: expected {expected!r}, saw {actual!r}")
        self.step(f"  ok: {what}: {actual!r}")


def run_one(name, desktop, bin_dir, out_dir):
    from world import World, Skipped
    import ui

    scenario = importlib.import_module(name)
    print(f"scenario {name}: {scenario.TITLE}", flush=True)
    started = time.monotonic()
    world = World(desktop, bin_dir, os.path.join(out_dir, name), getattr(scenario, "SERVER_ARGUMENTS", ()),
                  getattr(scenario, "SOUNDS", None), getattr(scenario, "ENVIRONMENT", None))
    session = Session(world, started)
    try:
        session.step("the development server and both clients start, each signed in")
        world.start(getattr(scenario, "CLIENT_ARGUMENTS", None))
        scenario.run(session)
        print(f"scenario {name}: passed in {time.monotonic() - started:.1f} s", flush=True)
        return True
    except Skipped as why:
        print(f"scenario {name}: skipped: {why}", flush=True)
        return None
    except Exception:
        print(f"scenario {name}: FAILED after {time.monotonic() - started:.1f} s", flush=True)
        traceback.print_exc(file=sys.stdout)
        prefix = os.path.join(out_dir, f"{name}-failure")
        for path in world.screenshots(prefix):
            print(f"  screenshot: {path}")
        for client in world.clients:
            if client.process and client.process.poll() is None:
                tree = f"{prefix}-{client.first_name.lower()}-tree.txt"
                try:
                    ui.dump(client.app, tree)
                    print(f"  accessibility tree: {tree}")
                except Exception as error:
                    print(f"  no accessibility tree of {client.first_name}: {error}")
        return False
    finally:
        world.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--out", required=True, help="where each run keeps its profiles, logs and screenshots")
    parser.add_argument("scenarios", nargs="+")
    arguments = parser.parse_args()

    # Stopped from outside (CTest's timeout, Ctrl+C): the cleanup still runs, so no display, bus, server or
    # client outlives the run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    missing = missing_tools()
    if missing:
        print("scenarios skipped, missing: " + ", ".join(missing) + " (scripts/packages.txt lists them)")
        return 77

    from desktop import Desktop
    out_dir = os.path.abspath(arguments.out)
    os.makedirs(out_dir, exist_ok=True)
    desktop = Desktop(os.path.join(out_dir, "desktop"))
    started = time.monotonic()
    failed, skipped = [], []
    try:
        desktop.start()
        for name in arguments.scenarios:
            outcome = run_one(name, desktop, os.path.abspath(arguments.bin), out_dir)
            if outcome is None:
                skipped.append(name)
            elif not outcome:
                failed.append(name)
    finally:
        desktop.stop()
    passed = len(arguments.scenarios) - len(failed) - len(skipped)
    print(f"scenarios: {passed} of {len(arguments.scenarios)} passed in {time.monotonic() - started:.1f} s"
          + (f"; skipped: {', '.join(skipped)}" if skipped else "") + (f"; failed: {', '.join(failed)}" if failed else ""))
    # Skipped alone (nothing failed, nothing passed): the machine lacks what they need.
    if failed:
        return 1
    return 77 if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
