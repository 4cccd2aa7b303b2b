#!/usr/bin/python3
"""The private desktop seen from a network namespace, as the clients of a call scenario see it.

A program started in another network namespace reaches the display through its socket file only; the file can
go while the display runs (an X server started in a network namespace of its own takes over and removes the
socket file of each number it tries). Exit status 77: the tools or the namespace are not to be had here.
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop  # noqa: E402
from run_scenarios import missing_tools  # noqa: E402


def make_network_namespace():
    """A process alone in a network namespace of its own (with a user namespace where we are not root)."""
    own = ["--net"] if os.getuid() == 0 else ["--user", "--map-root-user", "--net"]
    holder = subprocess.Popen(["unshare", *own, "sh", "-c", "echo ready; exec sleep infinity"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if holder.stdout.readline().strip() != "ready":
        holder.wait()
        return None
    return holder


class DisplayFromANetworkNamespace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="desktop-test-")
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
            cls.holder.stdout.close()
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


if __name__ == "__main__":
    missing = missing_tools()
    if missing:
        print("skipped, missing: " + ", ".join(missing))
        sys.exit(77)
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and not result.testsRun - len(result.skipped) else 0)
