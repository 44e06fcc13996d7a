"""Shared pieces of the app benchmarks: an instrumented copy of the game page
with a local listener, a tray host on the session bus, the two programs under
test (Tembrix and the minimal WebKitGTK program), the pixel probe and memory
readings. Run the benchmarks inside scripts/test-session.sh.

The page copy reports to the listener what only the page knows (its load
event, each visibilitychange with the page's wall-clock time, its first frame
after becoming visible) and runs scripts the benchmark sends it, through a
long-polled request. Both programs load the same copy, so what they run is the
same page."""

import http.server
import json
import os
import queue
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PAGE_AGENT = r"""<script>
(function () {
  // What the page holds that a leak would grow: listeners on live targets,
  // running intervals, pending timeouts and frames. Counted from here on,
  // before the page's own scripts run.
  var listeners = [], intervals = new Set(), timeouts = new Set(), frames = new Set();
  var add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    listeners.push({ target: new WeakRef(this), type: type, fn: fn });
    return add.apply(this, arguments);
  };
  EventTarget.prototype.removeEventListener = function (type, fn) {
    var self = this;
    listeners = listeners.filter(function (l) { return !(l.target.deref() === self && l.type === type && l.fn === fn); });
    return remove.apply(this, arguments);
  };
  var setT = window.setTimeout, clearT = window.clearTimeout, setI = window.setInterval, clearI = window.clearInterval;
  var raf = window.requestAnimationFrame, caf = window.cancelAnimationFrame;
  window.setTimeout = function (fn) {
    var args = Array.prototype.slice.call(arguments), id;
    args[0] = function () { timeouts.delete(id); return typeof fn === 'function' ? fn.apply(this, arguments) : undefined; };
    id = setT.apply(window, args); timeouts.add(id); return id;
  };
  window.clearTimeout = function (id) { timeouts.delete(id); return clearT(id); };
  window.setInterval = function () { var id = setI.apply(window, arguments); intervals.add(id); return id; };
  window.clearInterval = function (id) { intervals.delete(id); return clearI(id); };
  window.requestAnimationFrame = function (fn) {
    var id = raf(function (t) { frames.delete(id); fn(t); }); frames.add(id); return id;
  };
  window.cancelAnimationFrame = function (id) { frames.delete(id); return caf(id); };
  window.__benchCounts = function () {
    listeners = listeners.filter(function (l) { return l.target.deref() !== undefined; });
    var live = listeners.filter(function (l) {
      var t = l.target.deref();
      return t && (!(t instanceof Node) || t.isConnected);
    });
    return { nodes: document.getElementsByTagName('*').length, listeners: live.length, intervals: intervals.size,
             timeouts: timeouts.size, frames: frames.size, canvases: document.getElementsByTagName('canvas').length,
             animations: document.getAnimations ? document.getAnimations().length : -1,
             entries: performance.getEntries().length };
  };
  var base = 'http://127.0.0.1:%(port)d';
  function now() { return performance.timeOrigin + performance.now(); }
  function report(kind, extra) {
    var body = { kind: kind, t: now(), d: Date.now(), state: document.visibilityState };
    for (var k in extra || {}) body[k] = extra[k];
    fetch(base + '/report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
  }
  window.__benchReport = report;
  addEventListener('load', function () { report('load'); });
  document.addEventListener('visibilitychange', function () {
    report('visibility');
    if (!document.hidden) requestAnimationFrame(function () {
      requestAnimationFrame(function () { report('painted'); });
    });
  });
  function poll() {
    fetch(base + '/cmd').then(function (r) { return r.text(); }).then(function (text) {
      if (text) {
        var c = JSON.parse(text), value, error;
        try { value = (0, eval)(c.src); } catch (e) { error = String(e); }
        Promise.resolve(value).then(function (v) {
          report('result', { id: c.id, value: v === undefined ? null : v, error: error || null });
        });
      }
      poll();
    }, function () { setTimeout(poll, 200); });
  }
  poll();
})();
</script>"""


class Listener:
    """The local HTTP end of the page agent: reports in, scripts out."""

    def __init__(self):
        self.reports = queue.Queue()
        self.commands = queue.Queue()
        listener = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                arrived = time.monotonic()
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                try:
                    listener.reports.put((arrived, json.loads(body)))
                except ValueError:
                    pass

            def do_GET(self):
                try:
                    command = listener.commands.get(timeout=10)
                except queue.Empty:
                    command = None
                data = json.dumps(command).encode() if command else b""
                try:
                    self.send_response(200)
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                except OSError:
                    pass  # the program has gone

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.next_id = 0

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def drain(self):
        while not self.reports.empty():
            self.reports.get_nowait()

    def wait_for(self, kind, timeout, after=None, state=None):
        """The first report of this kind (arrival time, body), optionally only
        one whose page time is after `after` (wall-clock seconds)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                arrived, body = self.reports.get(timeout=left)
            except queue.Empty:
                return None
            if body.get("kind") != kind:
                continue
            if after is not None and body["t"] / 1000.0 < after:
                continue
            if state is not None and body.get("state") != state:
                continue
            return arrived, body

    def run(self, source, timeout=20):
        """Runs a script in the page; returns its value (promises resolved)."""
        self.next_id += 1
        ident = self.next_id
        self.commands.put({"id": ident, "src": source})
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            got = self.wait_for("result", deadline - time.monotonic())
            if got and got[1].get("id") == ident:
                if got[1].get("error"):
                    raise RuntimeError("page script failed: %s" % got[1]["error"])
                return got[1].get("value")
        raise RuntimeError("the page did not answer: %s" % source[:60])


def make_page(folder, port, build=None):
    """A copy of the shipped page with the agent; the original stays as it is. With `build`, the page
    of that build's tree (its resources link), so that two trees measured in one run each play their own."""
    source = os.path.join(TOP, "resources")
    if build and os.path.isdir(os.path.join(build, "resources")):
        source = os.path.realpath(os.path.join(build, "resources"))
    shutil.copytree(source, folder, symlinks=False)
    page = os.path.join(folder, "game.html")
    with open(page, encoding="utf-8") as f:
        html = f.read()
    # The agent talks to the listener, which the page's policy would forbid.
    html = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", html)
    html = html.replace("</head>", PAGE_AGENT % {"port": port} + "</head>", 1)
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)
    return page


class TrayHost:
    """The panel's side of the StatusNotifierItem protocol on the session bus:
    records when an item registers, and clicks it."""

    XML = """<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
      <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
      <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
      <signal name="StatusNotifierHostRegistered"/>
    </interface></node>"""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.registrations = queue.Queue()
        self.items = []
        owned = threading.Event()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)

        def serve():
            self.context.push_thread_default()
            address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
            self.bus = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            info = Gio.DBusNodeInfo.new_for_xml(self.XML).interfaces[0]
            self.bus.register_object("/StatusNotifierWatcher", info, self._on_call, self._on_get, None)
            Gio.bus_own_name_on_connection(self.bus, "org.kde.StatusNotifierWatcher",
                                           Gio.BusNameOwnerFlags.NONE,
                                           lambda *a: owned.set(), None)
            self.loop.run()

        threading.Thread(target=serve, daemon=True).start()
        if not owned.wait(10):
            raise RuntimeError("could not own org.kde.StatusNotifierWatcher")

    def _on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            arrived = time.monotonic()
            service = parameters.unpack()[0]
            name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            self.items.append((name, item_path))
            self.registrations.put((arrived, name, item_path))
        invocation.return_value(None)

    def _on_get(self, connection, sender, path, interface, prop):
        GLib = self.GLib
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [n for n, _ in self.items])
        return None

    def wait_for_item(self, timeout):
        try:
            return self.registrations.get(timeout=timeout)
        except queue.Empty:
            return None

    def drain(self):
        while not self.registrations.empty():
            self.registrations.get_nowait()

    def activate(self, item, x, y):
        name, path = item
        self.bus.call_sync(name, path, "org.kde.StatusNotifierItem", "Activate",
                           self.GLib.Variant("(ii)", (x, y)), None, self.Gio.DBusCallFlags.NONE, 5000, None)


class Probe:
    """bench/app/frame_probe: what the X server shows of a program's window."""

    def __init__(self, build):
        self.process = subprocess.Popen([os.path.join(build, "bench/app/frame_probe")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def arm(self, pid):
        self.ask("arm %d" % pid)

    def reference(self, timeout=15):
        """Takes the reference once the window shows more than one colour and
        has stayed the same for half a second; False if it never does."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answer = self.ask("ref")
            if answer[1] != "none" and float(answer[3]) < 0.98:
                time.sleep(0.5)
                if self.ask("same")[1] == "1":
                    return True
            time.sleep(0.2)
        return False

    def stash(self):
        self.ask("stash")

    def first_match(self, stashed=False):
        answer = self.ask("stashed" if stashed else "first")
        first = float(answer[1])
        return (first if first >= 0 else None), int(answer[2])

    def dump(self, folder):
        os.makedirs(folder, exist_ok=True)
        return int(self.ask("dump " + folder)[1])

    def count(self, seconds):
        return int(self.ask("count %g" % seconds)[1])

    def close(self):
        try:
            self.ask("quit")
        except (BrokenPipeError, IndexError):
            pass
        self.process.wait(5)


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def named_processes(pid):
    """(name, pid) of the program, named "app", and of every process it
    started, named by /proc/PID/comm (WebKitWebProces, ...)."""
    for p in descendants(pid):
        if p == pid:
            yield "app", p
            continue
        try:
            with open("/proc/%d/comm" % p) as f:
                yield f.read().strip(), p
        except OSError:
            continue


def memory_by_process(pid):
    """PSS and anonymous memory of the program and every process it started,
    summed by process name (the program, WebKitWebProcess, ...), in KiB."""
    found = {}
    for name, p in named_processes(pid):
        pss = anon = 0
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Anonymous:"):
                        anon += int(line.split()[1])
        except OSError:
            continue
        had = found.get(name, (0, 0))
        found[name] = (had[0] + pss, had[1] + anon)
    return found


def mappings(pid):
    """Each mapping of one process: its header line from /proc/PID/smaps and
    its sizes by field ("Pss", "Anonymous", ...) in KiB. Nothing once the
    process is gone."""
    try:
        with open("/proc/%d/smaps" % pid) as f:
            header, sizes = None, {}
            for line in f:
                head = line.split(None, 1)[0]
                if not head.endswith(":") or "-" in head:
                    if header:
                        yield header, sizes
                    header, sizes = line, {}
                elif line.rstrip().endswith(" kB"):
                    sizes[head[:-1]] = int(line.split()[1])
            if header:
                yield header, sizes
    except OSError:
        return


def anonymous_by_mapping(pid):
    """Anonymous memory of each mapping of one process, in KiB, keyed by
    where it starts and what it maps ("[heap]", a library, or "" for an
    unnamed region such as an allocator's arena)."""
    found = {}
    for header, sizes in mappings(pid):
        fields = header.split(None, 5)
        start, end = fields[0].split("-")
        key = (start, fields[5].strip() if len(fields) > 5 else "")
        found[key] = [(int(end, 16) - int(start, 16)) // 1024, sizes.get("Anonymous", 0)]
    return found


def process_of(pid, name):
    """The first process called `name` among the program ("app") and the
    processes it started, as named_processes() names them."""
    return next((p for found, p in named_processes(pid) if found == name), None)


def memory_kib(pid):
    """PSS and anonymous memory summed over the program and every process it
    started. PSS shares pages with whoever else maps them, other programs on
    the machine included; anonymous pages (heaps, buffers) are the
    processes' own."""
    parts = memory_by_process(pid).values()
    return sum(p for p, _ in parts), sum(a for _, a in parts)


def private_libraries(work, build):
    """Private copies of the shared libraries both programs load, as
    environment variables. PSS splits a page among every process that maps
    it: on a machine where other programs run WebKit too, the system's copies
    would lower both programs' figures by however much those others happen
    to map at the moment. The copies are mapped by the programs under test
    alone."""
    folder = os.path.join(work, "libs")
    drivers = os.path.join(folder, "dri")
    os.makedirs(drivers, exist_ok=True)
    libdir = subprocess.run(["pkg-config", "--variable=libdir", "webkit2gtk-4.1"], capture_output=True,
                            text=True).stdout.strip() or "/usr/lib/x86_64-linux-gnu"
    helpers = os.path.join(libdir, "webkit2gtk-4.1")
    mesa = [os.path.join(libdir, "dri", "swrast_dri.so")]
    for line in subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout.splitlines():
        if "=>" in line and ("libEGL_mesa.so" in line or "libGLX_mesa.so" in line) and "x86-64" in line:
            mesa.append(line.split("=>")[1].strip())
    binaries = [os.path.join(build, "tembrix"), os.path.join(build, "bench/app/minimal_webview"),
                os.path.join(helpers, "WebKitWebProcess"), os.path.join(helpers, "WebKitNetworkProcess")] + mesa
    libraries = set(m for m in mesa if ".so." in os.path.basename(m))
    for binary in binaries:
        listing = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
        for match in re.finditer(r"=> (/\S+) \(", listing):
            libraries.add(match.group(1))
    for library in libraries:
        shutil.copy2(library, os.path.join(folder, os.path.basename(library)))
    if os.path.exists(mesa[0]):
        shutil.copy2(mesa[0], os.path.join(drivers, "swrast_dri.so"))
    return {"LD_LIBRARY_PATH": folder, "LIBGL_DRIVERS_PATH": drivers}


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Home:
    """HOME and XDG folders of one run. `cache` names a cache folder that
    outlives the run (warm Mesa shader cache); None gives a fresh one."""

    def __init__(self, work, name, cache=None):
        self.root = tempfile.mkdtemp(prefix=name + "-", dir=work)
        self.env = dict(os.environ)
        self.env["HOME"] = self.root
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.root, ".config")
        self.env["XDG_DATA_HOME"] = os.path.join(self.root, ".local/share")
        self.env["XDG_CACHE_HOME"] = cache or os.path.join(self.root, ".cache")
        self.env["XDG_STATE_HOME"] = os.path.join(self.root, ".local/state")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(self.env[key], exist_ok=True)
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "tembrix"), exist_ok=True)
        # The first start would add the app to the session's autostart.
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "tembrix", "defaults.json"), "w") as f:
            f.write('{"launchAtLoginConfigured": true}')

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    """One program under test, started from exec with its page copy."""

    CLICK = (1100, 4)  # where the tray host says the icon was clicked

    def __init__(self, kind, build, page, env, tray):
        self.kind = kind
        self.tray = tray
        self.item = None
        self.ready_at = None
        env = dict(env)
        env["TEMBRIX_RESOURCE_DIR"] = os.path.dirname(page)
        if kind == "tembrix":
            command = [os.path.join(build, "tembrix")]
            tray.drain()
        else:
            command = [os.path.join(build, "bench/app/minimal_webview"), "--hidden", "file://" + page]
        self.exec_at = time.monotonic()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                        start_new_session=True)
        self.pid = self.process.pid

    def wait_ready(self, timeout=30):
        """Exec until the icon is registered (Tembrix) or the main loop runs
        (the minimal program, which has no icon), in seconds."""
        if self.kind == "tembrix":
            got = self.tray.wait_for_item(timeout)
            if not got:
                raise RuntimeError("the tray icon never registered")
            self.ready_at = got[0]
            self.item = (got[1], got[2])
        else:
            line = self.process.stdout.readline()
            if not line.startswith("ready"):
                raise RuntimeError("the minimal program did not start")
            self.ready_at = time.monotonic()
        return self.ready_at - self.exec_at

    def toggle(self, show):
        """The click: Activate over D-Bus for Tembrix (it opens and closes the
        popup), a line on standard input for the minimal program."""
        if self.kind == "tembrix":
            self.tray.activate(self.item, *self.CLICK)
        else:
            self.process.stdin.write("show\n" if show else "hide\n")
            self.process.stdin.flush()

    def stop(self):
        try:
            os.killpg(self.pid, signal.SIGTERM)
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            pass
        # WebKit's helpers leave with their parent; give them the moment.
        time.sleep(0.5)


def keys(*names, delay_ms=30):
    subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + list(names), check=False)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None
