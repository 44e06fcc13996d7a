#!/usr/bin/env python3
"""A sign-in URL opened while Tembrix runs reaches the page unchanged: given
on the command line of a second start, and opened with xdg-open through the
desktop entry that claims the tembrix scheme. Runs inside the private test
session (scripts/test-session.sh): HOME and the XDG folders are temporary."""
import http.server
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import unittest

BUILD = os.environ.get("TEMBRIX_BUILD_DIR", "build")
SOURCE = os.environ.get("TEMBRIX_SOURCE_DIR", ".")
BINARY = os.path.join(BUILD, "tembrix")
URL = "tembrix://signin/done?user=O'Brien&note=\"a b\"&path=C:\\x&name=Ayşe#frag"

reports = queue.Queue()


class Listener(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8")
        reports.put((self.path.strip("/"), body))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def next_report(kind, timeout=30):
    while True:
        got = reports.get(timeout=timeout)
        if got[0] == kind:
            return got[1]


class SignInUrl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Listener)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.work = tempfile.TemporaryDirectory()
        config = os.path.join(os.environ["XDG_CONFIG_HOME"], "tembrix")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"launchAtLoginConfigured": True,
                       "tembrix-best": json.dumps({"reportPort": cls.server.server_address[1]})}, f)
        # The desktop entry that claims the scheme, as an install puts it in place.
        applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "tembrix.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Tembrix\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/tembrix;\n" % os.path.abspath(BINARY))
        subprocess.run(["xdg-mime", "default", "tembrix.desktop", "x-scheme-handler/tembrix"], check=True)
        env = dict(os.environ, TEMBRIX_RESOURCE_DIR=os.path.join(SOURCE, "tests/fixtures/signin"))
        cls.app = subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        next_report("loaded")

    @classmethod
    def tearDownClass(cls):
        cls.app.terminate()
        cls.app.wait(10)
        cls.server.shutdown()
        cls.work.cleanup()

    def test_a_second_start_hands_its_url_over_and_exits(self):
        second = subprocess.run([BINARY, "https://example.org/not-this", URL], timeout=60)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(next_report("auth"), URL)
        self.assertIsNone(self.app.poll(), "the first instance keeps running")

    def test_xdg_open_reaches_the_running_app(self):
        subprocess.run(["xdg-open", URL], timeout=60, check=True)
        self.assertEqual(next_report("auth"), URL)


if __name__ == "__main__":
    unittest.main(verbosity=2)
