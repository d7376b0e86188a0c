"""The Linux end-to-end rig: the test sites behind a proxy (rig.js), a virtual
display, and programs started there with a home of their own, driven by real
input (xdotool) and read through the accessibility bus (pyatspi), the program's
log and /proc.

Every program runs in a private mount namespace where a bundle of the system's
authorities plus the run's test authority is bound over the system bundle, so
only that process tree trusts the test sites' certificate, and with
https_proxy / http_proxy pointing at the rig's proxy, which reaches nothing but
the test sites. The suite must run as root (unshare --mount) and inside a D-Bus
session (dbus-run-session), whose accessibility bus the programs join.

With QUORVAN_E2E_USER=NAME (run.sh) the suite runs as that ordinary user
instead, and so does every program it starts, as real users run it: run.sh has
put the suite in a mount namespace where the system bundle is a copy that user
may write, and the rig adds its test authority to it, so every program of the
suite trusts the test sites.

Waits are conditions with a deadline (wait_for); nothing sleeps for a fixed time.
"""

import collections
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time

import pyatspi

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
BASE_TITLE = "Quorvan v3 - Multi-Engine Search"
DEFAULT_WAIT = 20.0


class Timeout(AssertionError):
    pass


def wait_for(condition, timeout=DEFAULT_WAIT, interval=0.05, what="the condition"):
    """Polls `condition` until it gives a true value, which it returns; raises
    Timeout with `what` when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("waited %.1f s for %s" % (timeout, what))
        time.sleep(interval)


def wait_for_readable_line(stream, timeout):
    """Reads one line from `stream` (a pipe), failing after `timeout` seconds."""
    import select
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise Timeout("no line within %.1f s" % timeout)
    return stream.readline()


# ---- processes and memory ---------------------------------------------------------------------------

def children_of(pid):
    """Every process below `pid`, found through each process's parent in /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The command name is in parentheses and may hold spaces: the fields follow its last ')'.
        fields = stat[stat.rfind(")") + 2:].split()
        parents.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _smaps_kib(pid, tree, fields):
    """The sum of `fields` of /proc/PID/smaps_rollup over `pid` and (with
    `tree`) every process below it, in KiB."""
    total = 0
    for p in [pid] + (children_of(pid) if tree else []):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith(fields):
                        total += int(line.split()[1])
        except OSError:
            pass  # ended meanwhile, or a kernel thread
    return total


def pss_kib(pid, tree=True):
    """The proportional set size of `pid` and (with `tree`) every process
    below it, in KiB: pages shared among them (and with others) are counted
    once in all."""
    return _smaps_kib(pid, tree, ("Pss:",))


def private_kib(pid, tree=True):
    """The memory of `pid` (and, with `tree`, every process below it) that no
    other process maps, in KiB: what grows when the program keeps what it is
    sent. Unlike the proportional set size it does not move when some other
    process on the machine maps or unmaps the same libraries."""
    return _smaps_kib(pid, tree, ("Private_Clean:", "Private_Dirty:"))


def process_status(pid):
    """The fields of /proc/PID/status by name ("Uid": "0\t0\t0\t0"), or None
    when the process has ended."""
    try:
        with open("/proc/%d/status" % pid) as f:
            return {name: value.strip() for name, _, value in (line.partition(":") for line in f)}
    except OSError:
        return None


def process_name(pid):
    """The command name of PID (cut to 15 characters), or None when it has ended."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().rstrip("\n")
    except OSError:
        return None


OrdinaryUser = collections.namedtuple("OrdinaryUser", "name uid gid")


def ordinary_user():
    """The ordinary user the suite runs as (QUORVAN_E2E_USER), or None: root."""
    name = os.environ.get("QUORVAN_E2E_USER")
    if not name:
        return None
    entry = pwd.getpwnam(name)
    return OrdinaryUser(name, entry.pw_uid, entry.pw_gid)


# ---- the display and the network --------------------------------------------------------------------

def start_accessibility():
    """Starts the session's accessibility bus and its registry before any
    program does: started on demand by a program's first call, on a busy
    machine they can take longer than the program waits for them, and the
    program then stays off the bus for good."""
    def ready():
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--reply-timeout=20000", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if answer.returncode != 0:
            return False
        try:
            pyatspi.Registry.getDesktop(0).childCount
        except Exception:
            return False
        return True
    wait_for(ready, 90, 0.5, what="the accessibility bus and its registry")


def start_xvfb(size):
    """A virtual X display with one screen of `size` ("1280x1024"): the
    server's process and the display's name."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves, and
    # a program starting during the reset cannot open the display.
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = wait_for_readable_line(display, 30).strip()
    if not number.isdigit():
        xvfb.kill()
        xvfb.wait(10)
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


class Rig:
    """One virtual display and one set of test sites, shared by the programs of a run."""

    def __init__(self, refuse=(), reload_seconds=0, beacon=False):
        self.refuse = list(refuse)
        self.reload_seconds = reload_seconds
        # The home and result pages report their load event to the sites (loads_since).
        self.beacon = beacon
        self.folder = None
        self.sites = None
        self.display = None
        self.xvfb = None
        self.info = None
        self.homes = 0
        self.user = ordinary_user()

    def start(self):
        if self.user:
            if (os.getuid(), os.geteuid()) != (self.user.uid, self.user.uid):
                raise RuntimeError("the suite runs as uid %d, not as %s: run it with tests/linux/run.sh"
                                   % (os.geteuid(), self.user.name))
            if not os.access(SYSTEM_BUNDLE, os.W_OK):
                raise RuntimeError("%s cannot take the test authority: run the suite with tests/linux/run.sh"
                                   % SYSTEM_BUNDLE)
        elif os.geteuid() != 0:
            raise RuntimeError("the rig needs root: the programs run in a mount namespace of their own")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("the rig needs a D-Bus session: run it under dbus-run-session")
        self.folder = tempfile.mkdtemp(prefix="quorvan-linux-rig.")
        start_accessibility()
        self._start_sites()
        self.xvfb, self.display = start_xvfb("1280x1024")
        return self

    def _start_sites(self):
        args = ["node", os.path.join(ROOT, "tests", "linux", "rig.js"), self.folder]
        for host in self.refuse:
            args += ["--refuse", host]
        if self.reload_seconds:
            args += ["--reload-seconds", str(self.reload_seconds)]
        if self.beacon:
            args.append("--beacon")
        self.sites_log = open(os.path.join(self.folder, "rig.log"), "w")
        # Its standard input is a pipe that only we hold: when we end, so does it.
        self.sites = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=self.sites_log)
        info_path = os.path.join(self.folder, "rig.json")
        wait_for(lambda: os.path.exists(info_path) or self.sites.poll() is not None, 60,
                 what="the test sites and the proxy to listen")
        if self.sites.poll() is not None:
            raise RuntimeError("rig.js ended: " + open(os.path.join(self.folder, "rig.log")).read())
        with open(info_path) as f:
            self.info = json.load(f)
        if self.user:
            # The suite's bundle, which the rig's holds with what it held before.
            shutil.copyfile(self.info["bundle"], SYSTEM_BUNDLE)

    def stop(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        if self.sites:
            self.sites.stdin.close()
            self.sites.terminate()
            self.sites.wait(10)
            self.sites_log.close()
        if self.folder and not os.environ.get("QUORVAN_KEEP_RIG"):
            shutil.rmtree(self.folder, ignore_errors=True)

    def proxy_log(self):
        with open(os.path.join(self.folder, "rig.log")) as f:
            return f.read().splitlines()

    def log_mark(self):
        """Where the sites' log ends now: loads_since reads only what follows."""
        return os.path.getsize(os.path.join(self.folder, "rig.log"))

    def lines_since(self, mark):
        """The whole lines the sites and the proxy logged since `mark`; a line
        still being written is read next time."""
        with open(os.path.join(self.folder, "rig.log"), "rb") as f:
            f.seek(mark)
            text = f.read().decode("utf-8", errors="replace")
        return text[:text.rfind("\n") + 1].splitlines()

    def loads_since(self, mark):
        """The page loads reported since `mark` (with the rig's `beacon`), as
        (host, page, seconds since the epoch by the page's clock at its load event)."""
        loads = []
        for line in self.lines_since(mark):
            m = re.match(r"^sites: loaded (\S+) (\S+) (\d+)$", line)
            if m:
                loads.append((m.group(1), m.group(2), int(m.group(3)) / 1000))
        return loads

    def new_home(self):
        """A fresh home with its own XDG folders: nothing carries over between programs."""
        self.homes += 1
        home = os.path.join(self.folder, "home-%d" % self.homes)
        for sub in ("state", "cache", "data", "config", "Downloads"):
            os.makedirs(os.path.join(home, sub))
        # A desktop's download folder, as xdg-user-dirs names it.
        with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        return home

    def environment(self, home):
        env = {k: v for k, v in os.environ.items()
               if k.lower() not in ("https_proxy", "http_proxy", "all_proxy", "no_proxy", "no_at_bridge")}
        env.update({
            "DISPLAY": self.display,
            "HOME": home,
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "https_proxy": self.info["proxy"],
            "http_proxy": self.info["proxy"],
            "GTK_A11Y": "atspi",
            # GTK's own input method, whatever the machine's desktop uses:
            # Ctrl+Shift+U composes a character by its code.
            "GTK_IM_MODULE": "gtk-im-context-simple",
        })
        return env

    def launch(self, argv, home=None, trust_test_sites=True, environment=None, **popen):
        """Starts `argv` on the rig's display with its own home, and with
        `environment` (a dict) added to the rig's variables. With
        `trust_test_sites`, in a mount namespace of its own where the system
        bundle is the one with the test authority (as an ordinary user, every
        program of the suite trusts it). The process's id is the program's own
        (unshare and sh exec it)."""
        home = home or self.new_home()
        command = list(argv)
        if self.user and not trust_test_sites:
            raise RuntimeError("as an ordinary user every program of the suite trusts the test sites")
        if trust_test_sites and not self.user:
            command = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                       'mount --bind "$0" "$1" && shift && exec "$@"',
                       self.info["bundle"], SYSTEM_BUNDLE] + command
        env = self.environment(home)
        env.update(environment or {})
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=popen.pop("stdout", subprocess.DEVNULL),
                                   stderr=popen.pop("stderr", subprocess.DEVNULL), **popen)
        process.home = home
        return process

    # ---- X input and windows (xdotool) ----

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=self.display),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.strip()))
        return result.stdout

    def windows_of(self, pid, visible=True):
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--pid", pid]
        return [int(w) for w in self.xdotool(*args, check=False).split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", window, check=False).rstrip("\n")

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y, button=1, modifiers=()):
        args = []
        for m in modifiers:
            args += ["keydown", m]
        # No --sync: it waits long when the pointer is there already, and the
        # server handles the motion before the click anyway.
        args += ["mousemove", int(x), int(y), "click", button]
        for m in reversed(modifiers):
            args += ["keyup", m]
        self.xdotool(*args)

    def key(self, *chords):
        self.xdotool("key", "--clearmodifiers", *chords)

    def key_codes(self, *chords):
        """Presses keys by their X key codes ("ctrl+46"), which the active
        layout reads as it would a keyboard's: a key symbol would be typed as
        that symbol on any layout, and hide a layout's fault."""
        self.xdotool("key", "--clearmodifiers", *chords)

    def set_layout(self, layout):
        """Switches the display's keyboard to `layout` (as setxkbmap takes it, "ru,us")."""
        subprocess.run(["setxkbmap", "-display", self.display, "-layout", layout], check=True, timeout=30)

    def type(self, text):
        self.xdotool("type", "--delay", 5, text)


# ---- the accessibility bus --------------------------------------------------------------------------

def role(accessible):
    try:
        return accessible.getRole()
    except Exception:
        return None


def states(accessible):
    try:
        return accessible.getState()
    except Exception:
        return None


def has_state(accessible, state):
    s = states(accessible)
    return bool(s) and s.contains(state)


def descendants(accessible, depth=40):
    """Every accessible below `accessible`, depth first, skipping any that fails to answer."""
    if depth == 0:
        return
    try:
        children = list(accessible)
    except Exception:
        return
    for child in children:
        if child is None:
            continue
        yield child
        yield from descendants(child, depth - 1)


def find(accessible, predicate):
    for a in descendants(accessible):
        if predicate(a):
            return a
    return None


def application_of(pid):
    """The application on the accessibility bus whose process is `pid`, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def extents(accessible):
    """(x, y, width, height) on the screen."""
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


# ---- the program's log ------------------------------------------------------------------------------

# "2024-03-07 09:05:01.042  message", each line ending in CR LF.
LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d\.\d{3}))  (.*)$")


def parse_log(path):
    """The log as (seconds since midnight, message) pairs, and its faults: any
    line that is not a time stamp and a message, or that does not end in CR LF."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return [], []
    text = data.decode("utf-8", errors="replace")
    lines, faults = [], []
    if text and not text.endswith("\r\n"):
        # The program may be writing the last line right now: a fault only if it stays so.
        text = text[:text.rfind("\r\n") + 2] if "\r\n" in text else ""
    for line in text.split("\r\n")[:-1]:
        m = LOG_LINE.match(line)
        if not m or "\n" in line or "\r" in line:
            faults.append(line)
            continue
        lines.append((int(m.group(2)) * 3600 + int(m.group(3)) * 60 + float(m.group(4)), m.group(5)))
    if "\ufffd" in text:
        faults.append("not UTF-8")
    return lines, faults


def read_log(path):
    """The log's messages, without their time stamps; [] while there is no log."""
    return [message for _, message in parse_log(path)[0]]


def read_log_times(path):
    """(seconds since midnight, message) for each log line."""
    return parse_log(path)[0]
