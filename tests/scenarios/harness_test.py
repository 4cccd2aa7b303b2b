#!/usr/bin/python3
"""The scenarios' harness where the call scenario needs a network namespace.

    harness_test.py --bin build/bin

- A program started in another network namespace (a client in the call network) reaches the private display
  through its socket file only, and that file can go while the display runs: an X server started in a network
  namespace of its own takes over and removes the socket file of each number it tries.
- Where no network namespace can be made, the call scenario is skipped (the run exits 77), not failed.

Exit status 77: the tools, or the namespaces the cases need, are not to be had here.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop import Desktop  # noqa: E402
from run_scenarios import missing_tools  # noqa: E402

BIN_DIR = None
# As root a network namespace alone; otherwise in a user namespace of its own.
OWN_NETWORK = ["--net"] if os.getuid() == 0 else ["--user", "--map-root-user", "--net"]


def make_network_namespace():
    """A process alone in a network namespace of its own, or None where none can be made."""
    holder = subprocess.Popen(["unshare", *OWN_NETWORK, "sh", "-c", "echo ready; exec sleep infinity"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready = holder.stdout.readline().strip() == "ready"
    holder.stdout.close()
    if not ready:
        holder.wait()
        return None
    return holder


class DisplayFromANetworkNamespace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="harness-test-")
        cls.desktop = Desktop(cls.folder.name)
        cls.desktop.start()
        cls.holder = make_network_namespace()
        if cls.holder is None:
            cls.tearDownClass()
            raise unittest.SkipTest("no network namespace can be made here")

    @classmethod
    def tearDownClass(cls):
        if cls.holder:
            cls.holder.kill()
            cls.holder.wait()
        cls.desktop.stop()
        cls.folder.cleanup()

    def geometry_in_namespace(self):
        answer = subprocess.run(self.desktop.in_network_of(self.holder.pid, ["xdotool", "getdisplaygeometry"]),
                                capture_output=True, text=True, timeout=30)
        return answer.stdout.strip() or answer.stderr.strip()

    def test_a_program_in_the_namespace_reaches_the_display_after_its_socket_file_went(self):
        size = f"{Desktop.WIDTH} {Desktop.HEIGHT}"
        self.assertEqual(self.geometry_in_namespace(), size)
        os.unlink(f"/tmp/.X11-unix/X{self.desktop.env['DISPLAY'][1:]}")
        # The display's last client leaves (this one speaks through the abstract socket): a display that
        # started over then would make its socket anew.
        subprocess.run(["xdotool", "getdisplaygeometry"], check=True, capture_output=True, timeout=30)
        for attempt in ("after the file went", "again"):
            with self.subTest(attempt):
                self.assertEqual(self.geometry_in_namespace(), size)


class CallWithoutNetworkNamespaces(unittest.TestCase):
    def test_the_call_scenario_is_skipped_where_no_network_namespace_can_be_made(self):
        # A user namespace of our own in which no further network or user namespace may be made (the limits
        # are the namespace's own): the machine of a run that has neither root nor user namespaces.
        limits = ("echo 0 >/proc/sys/user/max_net_namespaces && echo 0 >/proc/sys/user/max_user_namespaces"
                  ' && exec "$@"')
        probe = subprocess.run(["unshare", "--user", "--map-root-user", "sh", "-c", limits, "sh", "true"],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no user namespace can be made here to take the namespaces away")
        with tempfile.TemporaryDirectory(prefix="harness-test-") as out:
            run = subprocess.run(
                ["unshare", "--user", "--map-root-user", "sh", "-c", limits, "sh", sys.executable,
                 os.path.join(HERE, "run_scenarios.py"), "--bin", BIN_DIR, "--out", out, "the_call"],
                capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 77, run.stdout + run.stderr)
        self.assertIn("scenario the_call: skipped: murvel_dev_server: no call network", run.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    arguments, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(arguments.bin)
    missing = missing_tools()
    if missing:
        print("skipped, missing: " + ", ".join(missing))
        sys.exit(77)
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and len(result.skipped) >= result.testsRun else 0)
