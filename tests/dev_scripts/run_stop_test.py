#!/usr/bin/env python3
"""scripts/run stopped by a signal stops the clients it started before it ends.

The programs it starts are stand-ins in a build folder of their own: a server that answers ready and a
client that records its pid and sleeps. A run started right after a stopped one relies on this: the
client keeps a single-instance lock, and a second client meets it while the first still lives.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SERVER = """#!/bin/sh
while [ $# -gt 0 ]; do
    [ "$1" = --deployment-file ] && { mkdir -p "$(dirname "$2")"; echo '{}' > "$2"; }
    shift
done
echo "api http://127.0.0.1:9"
exec sleep 300
"""
PROFILE = "#!/bin/sh\nexit 0\n"
CLIENT = """#!/bin/sh
echo $$ >> "{pids}"
exec sleep 300
"""


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A process that ended but was not reaped yet is gone for this purpose.
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().split()[2] != "Z"


class RunStopTest(unittest.TestCase):
    def test_a_stopped_run_leaves_no_client_behind(self):
        with tempfile.TemporaryDirectory() as build:
            pids = os.path.join(build, "pids")
            os.makedirs(os.path.join(build, "bin"))
            for name, text in (("murvel_dev_server", SERVER), ("murvel_dev_profile", PROFILE),
                               ("Murvel", CLIENT.format(pids=pids))):
                path = os.path.join(build, "bin", name)
                with open(path, "w") as script:
                    script.write(text)
                os.chmod(path, 0o755)
            env = dict(os.environ, BUILD_DIR=build, MURVEL_SKIP_BUILD="1", MURVEL_DEV_CALL_NETWORK="0",
                       MURVEL_DEV_SOUND="0")
            run = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "run"), "--second"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 30
            started = []
            while time.monotonic() < deadline and len(started) < 2:
                time.sleep(0.1)
                if os.path.exists(pids):
                    with open(pids) as file:
                        started = [int(line) for line in file.read().split()]
            self.assertEqual(len(started), 2, run.stderr.read().decode() if run.poll() is not None else "")
            run.send_signal(signal.SIGTERM)
            run.wait(timeout=30)
            self.assertEqual([pid for pid in started if alive(pid)], [],
                             "clients still running after scripts/run ended")


if __name__ == "__main__":
    sys.exit(unittest.main())
