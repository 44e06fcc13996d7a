"""Tembrix processes with a LAN page of the test's own, for the LAN end-to-end
tests and benchmarks.

Each instance runs in its own UTS namespace with its own host name (so that
their service names differ), its own session bus, HOME and XDG folders, and
loads a page made from a template: __PORT__ becomes the port of a small HTTP
server here, __ROLE__ the instance's role, and any further names the caller
gives. The page reports with POST /ROLE/KIND (a JSON body) and may fetch
commands with GET /ROLE/next (answered once the test sends one, or with 204
after a while, when the page asks again).

Needs DISPLAY, TEMBRIX_LAN_SERVICES (scripts/lan-test-services.sh) and the
built app; `skipped()` tells."""
import http.server
import itertools
import json
import os
import queue
import shlex
import shutil
import signal
import subprocess
import tempfile
import threading
import time

SKIP = 77


def app_path():
    return os.path.join(os.environ.get("TEMBRIX_BUILD_DIR", ""), "tembrix")


def available():
    return bool(os.environ.get("TEMBRIX_LAN_SERVICES") and os.environ.get("DISPLAY") and os.path.exists(app_path()))


def skipped():
    """Whether this machine lacks what the tests need; says so if it does."""
    if available():
        return False
    print("skipped: needs DISPLAY, scripts/lan-test-services.sh and the built app")
    return True


def fixture(name):
    """The path of a page template under tests/fixtures."""
    return os.path.join(os.environ.get("TEMBRIX_SOURCE_DIR", ""), "tests/fixtures", name, "game.html")


def host_on_reload_page(apps, hostname="Alpha"):
    """Starts "host" on the reload fixture (Apps(fixture("lan-reload"))),
    which hosts at its first load; returns its first hosting or error event."""
    apps.launch("host", hostname)
    return apps.reports.event("host", lambda e: e["ev"] in ("hosting", "error"), "hosting")


class Reports:
    def __init__(self):
        self.queue = queue.Queue()
        self.seen = []  # (role, kind, body) in arrival order

    def wait(self, predicate, timeout=30, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            found = predicate(self.seen)
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; reports so far:\n" +
                                     "\n".join(json.dumps(r, ensure_ascii=False) for r in self.seen))
            try:
                self.seen.append(self.queue.get(timeout=min(left, 0.2)))
            except queue.Empty:
                pass

    def report(self, role, kind, timeout=30):
        return self.wait(lambda s: next((b for (r, k, b) in s if r == role and k == kind), None), timeout,
                         f"{role}: {kind}")

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                self.seen.append(self.queue.get(timeout=0.05))
            except queue.Empty:
                pass

    def events(self, role):
        return [body for (r, kind, body) in self.seen if r == role and kind == "event"]

    def event(self, role, predicate, what, timeout=30):
        return self.wait(lambda seen: next((b for (r, k, b) in seen if r == role and k == "event" and predicate(b)),
                                           None), timeout, f"{role}: {what}")


class Apps:
    """The report server and the app instances; a context manager that ends
    them all."""

    def __init__(self, template_path, beside=None, template=None):
        """template: the template's text instead of a path; beside: a folder
        whose contents each instance's page gets beside it (the shipped page's
        scripts and styles)."""
        self.reports = Reports()
        self.commands = {}  # role -> queue of command texts
        self.template = template if template is not None else open(template_path, encoding="utf-8").read()
        self.beside = beside
        self.work = tempfile.mkdtemp(prefix="tembrix-lan-e2e-")
        self.processes = {}
        apps = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                _, role, kind = self.path.split("/")
                apps.reports.queue.put((role, kind, json.loads(body.decode("utf-8"))))
                self.send_response(204)
                self.end_headers()

            def do_GET(self):
                _, role, _ = self.path.split("/")
                try:
                    command = apps._commands(role).get(timeout=20)
                except queue.Empty:
                    command = None
                self.send_response(200 if command is not None else 204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                if command is not None:
                    self.wfile.write(command.encode("utf-8"))

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.port = self.server.server_address[1]

    def _commands(self, role):
        return self.commands.setdefault(role, queue.Queue())

    def command(self, role, text):
        self._commands(role).put(text)

    def launch(self, role, hostname, companion=None, environment=None, home_files=None, **names):
        """companion: a command started on the instance's session bus just
        before the app; environment: variables to set for both; home_files:
        {path under HOME: text} written before they start."""
        folder = os.path.join(self.work, role)
        resources = os.path.join(folder, "resources")
        if self.beside:
            shutil.copytree(self.beside, resources)
        os.makedirs(resources, exist_ok=True)
        page = self.template.replace("__PORT__", str(self.port)).replace("__ROLE__", role)
        for name, value in names.items():
            page = page.replace(f"__{name}__", str(value))
        with open(os.path.join(resources, "game.html"), "w", encoding="utf-8") as f:
            f.write(page)
        home = os.path.join(folder, "home")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_CACHE_HOME=f"{home}/.cache", XDG_STATE_HOME=f"{home}/.local/state",
                   XDG_RUNTIME_DIR=f"{folder}/runtime", TEMBRIX_RESOURCE_DIR=resources)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[d], exist_ok=True)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        env.update(environment or {})
        for path, text in (home_files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
            with open(os.path.join(home, path), "w", encoding="utf-8") as f:
                f.write(text)
        log = open(os.path.join(folder, "log"), "w")
        run = shlex.quote(app_path())
        if companion:
            run = "sh -c " + shlex.quote(f"{companion} & exec {run}")
        self.processes[role] = subprocess.Popen(
            ["unshare", "-u", "sh", "-c", f'hostname {hostname} && exec dbus-run-session -- {run}'],
            env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self, role):
        process = self.processes.pop(role, None)
        if process and process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for role in list(self.processes):
            self.stop(role)
        self.server.shutdown()
        self.server.server_close()
        if os.environ.get("TEMBRIX_KEEP_LOGS"):
            print("logs in", self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        return False


def shipped_page_template(driver_path):
    """The shipped game.html with the test's driver script at the end of its
    body; its content security policy lets the page reach the report server
    on loopback and run the test's expressions (the only change)."""
    source = os.path.join(os.environ.get("TEMBRIX_SOURCE_DIR", ""), "resources")
    html = open(os.path.join(source, "game.html"), encoding="utf-8").read()
    html = html.replace("default-src 'none';", "default-src 'none'; connect-src http://127.0.0.1:*;", 1)
    html = html.replace("script-src 'self' 'unsafe-inline';", "script-src 'self' 'unsafe-inline' 'unsafe-eval';", 1)
    driver = open(driver_path, encoding="utf-8").read()
    assert "</body>" in html and "connect-src" in html and "unsafe-eval" in html
    return source, html.replace("</body>", f"<script>\n{driver}\n</script>\n</body>", 1)


def shipped_page_apps():
    """Apps on the shipped page driven by tests/fixtures/lan-shipped/driver.js
    (see page_queries)."""
    driver = os.path.join(os.environ.get("TEMBRIX_SOURCE_DIR", ""), "tests/fixtures/lan-shipped/driver.js")
    beside, template = shipped_page_template(driver)
    return Apps(None, beside=beside, template=template)


def page_queries(apps):
    """ask(role, expression): the value of the expression in that page (through
    the driver); until(role, expression, what): asks until the value is true;
    since(role, kind, start, predicate, what): the first report of that kind
    from the role, from apps.reports.seen[start] on, that the predicate takes."""
    reports = apps.reports
    counter = itertools.count(1)

    def ask(role, expression, timeout=60):
        n = next(counter)
        apps.command(role, f"[{n}, ({expression})]")
        found = reports.wait(lambda seen: next((b["value"] for (r, k, b) in seen if r == role and k == "result"
                                                and isinstance(b["value"], list) and b["value"][0] == n), None),
                             timeout, f"{role}: {expression}")
        return found[1]

    def until(role, expression, what, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            value = ask(role, expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"{role}: {what}; last value {value!r}")
            time.sleep(0.2)

    def since(role, kind, start, predicate, what, timeout=30):
        return reports.wait(lambda seen: next((b for (r, k, b) in seen[start:] if r == role and k == kind
                                               and predicate(b)), None), timeout, f"{role}: {what}")

    return ask, until, since


def connect4_host_and_guest(apps, ask, player):
    """On the shipped page: "host" (computer Alpha) hosts Connect Four, and
    "guest" (computer Bravo), its player named PLAYER in the lobby (the name
    remembered with the prefs), opens Connect Four's lobby and sees the host
    listed. Returns the host's service name."""
    apps.launch("host", "Alpha")
    ask("host", "(TembrixUI.shell.open('connect4'), TembrixUI.shell.current().setMode('lan'), "
                "TembrixUI.lan.cmd('host'))")
    hosting = apps.reports.event("host", lambda e: e["ev"] in ("hosting", "error"), "hosting")
    assert hosting["ev"] == "hosting", hosting
    name = hosting["name"]
    apps.launch("guest", "Bravo")
    ask("guest", f"(TembrixUI.store.setPref('lanName', {player!r}), TembrixUI.shell.open('connect4'), "
                 "TembrixUI.shell.current().setMode('lan'), true)")
    apps.reports.event("guest", lambda e: e["ev"] == "peers" and name in e["list"], "the host listed", 60)
    return name


def link_port():
    """The host's listening port (the guest listens on none)."""
    listening = subprocess.run(["ss", "-tlnHp"], capture_output=True, text=True).stdout
    ports = {int(line.split()[3].rsplit(":", 1)[1]) for line in listening.splitlines() if "tembrix" in line}
    assert len(ports) == 1, listening
    return ports.pop()


def browse(resolve=False):
    """avahi-browse's parsable lines for _tembrix._tcp."""
    args = ["avahi-browse", "--terminate", "--parsable", "--no-db-lookup"] + (["--resolve"] if resolve else [])
    out = subprocess.run(args + ["_tembrix._tcp"], capture_output=True, text=True, timeout=30).stdout
    return out.splitlines()
