"""The main window's first size on the screen it is given: on Wayland the
monitor that a headless compositor (weston) reports, or none at all; on X11 the
virtual display's screen. The size is read from outside the program: on
Wayland from the compositor's own record of the protocol (the window geometry
the window committed), on X11 from the X server; the window's content from the
accessibility bus, in the same coordinates. Run it with tests/linux/run.sh."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))

import pyatspi  # noqa: E402

import rig as rigmod  # noqa: E402
from quorvan import EXE  # noqa: E402
from rig import BASE_TITLE, Timeout, wait_for  # noqa: E402

# A program starts slowly on two cores shared with other builds.
START_WAIT = 90

# Nothing the program asks for is reachable: pages fail at once, and the test
# needs none of them.
NO_NETWORK = "http://127.0.0.1:9"


def start_program(folder, display_env):
    """Starts the program with a home of its own in `folder` and the display
    variables `display_env`; gives the process, with .folder and .stderr_path."""
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "NO_AT_BRIDGE")
           and k.lower() not in ("https_proxy", "http_proxy", "all_proxy", "no_proxy")}
    env.update({
        "HOME": home,
        "XDG_STATE_HOME": os.path.join(home, "state"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "GTK_A11Y": "atspi",
        "https_proxy": NO_NETWORK,
        "http_proxy": NO_NETWORK,
    })
    env.update(display_env)
    stderr_path = os.path.join(folder, "stderr.txt")
    with open(stderr_path, "w") as stderr:
        process = subprocess.Popen([EXE], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
    process.folder = folder
    process.stderr_path = stderr_path
    return process


def end_program(process):
    """Ends the program through File > Exit on the accessibility bus and
    gives its exit code; kills it (and gives None) when it does not end so."""
    if process.poll() is not None:
        return process.returncode
    try:
        app = rigmod.application_of(process.pid)
        item = app and rigmod.find(app, lambda a: rigmod.role(a) == pyatspi.ROLE_MENU_ITEM
                                   and a.name.replace("_", "") == "Exit")
        if item:
            item.queryAction().doAction(0)
            return process.wait(30)
    except Exception:
        pass
    process.kill()
    process.wait(10)
    return None


def program_report(process):
    """The program's log and the end of its standard error, for a failure's message."""
    log = rigmod.read_log(os.path.join(process.folder, "home", "state", "Belmoth", "Quorvan3", "quorvan.log"))
    with open(process.stderr_path, errors="replace") as f:
        stderr = f.read()[-3000:]
    return "\n---- log\n  %s\n---- standard error\n%s" % ("\n  ".join(log), stderr)


def content_of(process):
    """The accessible of the main window's content (the box under any title bar
    that holds the menu bar and everything below it), or None."""
    app = rigmod.application_of(process.pid)
    frame = app and rigmod.find(app, lambda a: rigmod.role(a) == pyatspi.ROLE_FRAME and a.name.startswith(BASE_TITLE))
    if not frame:
        return None
    for child in frame:
        try:
            if any(rigmod.role(c) == pyatspi.ROLE_MENU_BAR for c in child):
                return child
        except Exception:
            continue
    return None


def extents_in(accessible, coords):
    try:
        box = accessible.queryComponent().getExtents(coords)
    except Exception:
        return None
    return box.x, box.y, box.width, box.height


def wait_observed(process, observe, what, check_display=lambda: None):
    """Polls `observe` (which gives a result or None, and what it saw) until it
    gives a result, while the program and its display (`check_display`) run;
    on a timeout the message has what it saw last."""
    last = [None]

    def condition():
        check_display()
        if process.poll() is not None:
            raise AssertionError("the program ended with %s%s" % (process.returncode, program_report(process)))
        value, seen = observe()
        last[0] = seen
        return value
    try:
        return wait_for(condition, START_WAIT, 0.2, what=what)
    except Timeout as e:
        raise Timeout("%s; last seen: %s" % (e, last[0]))


class ScreenTest(unittest.TestCase):
    """Each case has a display of its own, and the program started there with
    a fresh home, measured, and ended through its menu."""

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("XDG_RUNTIME_DIR"):
            raise RuntimeError("needs a D-Bus session and a runtime folder: run it with tests/linux/run.sh")
        rigmod.start_accessibility()

    def new_folder(self):
        folder = tempfile.mkdtemp(prefix="quorvan-screens.")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def measure_program(self, folder, display_env, measure, stop_display):
        """Starts the program with `display_env`, gives what `measure(process)`
        gives and the process, once the program has ended well; the display is
        stopped with `stop_display` in any case."""
        try:
            process = start_program(folder, display_env)
            try:
                seen = measure(process)
            finally:
                code = end_program(process)
        finally:
            stop_display()
        self.assertEqual(code, 0, "the program's exit code" + program_report(process))
        return seen, process


# ---- Wayland ------------------------------------------------------------------------------------------

# The compositor's protocol record, one request or event a line:
#   [2026-12-17 23:39:27.662][proto] client 0x5652f8df2b40 rq xdg_surface@13.get_toplevel(new id xdg_toplevel@14)
PROTO = re.compile(r"\]\[proto\] client (\S+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")


class Weston:
    """A headless weston with the arguments `args`, its socket in the run's
    runtime folder, recording every client's requests in its log."""

    def __init__(self, folder, name, args):
        self.log_path = os.path.join(folder, "weston.log")
        self.socket = name
        runtime = os.environ["XDG_RUNTIME_DIR"]
        with open(os.path.join(folder, "weston.stderr"), "w") as stderr:
            self.process = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--no-config", "--idle-time=0", "--socket=" + name,
                 "--logger-scopes=log,proto", "--log=" + self.log_path] + list(args),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        try:
            wait_for(lambda: self.process.poll() is not None or os.path.exists(os.path.join(runtime, name)), 60,
                     what="weston's socket")
            self.check_alive()
        except BaseException:
            self.stop()
            raise

    def check_alive(self):
        if self.process.poll() is not None:
            raise AssertionError("weston ended with %s:\n%s" % (self.process.returncode, self.log()[-3000:]))

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def window_geometry(self, title_prefix):
        """The window geometry (x, y, width, height, in the surface's
        coordinates) last committed by the toplevel whose title starts with
        `title_prefix`, or None: the size the compositor takes the window to
        have, without its shadows."""
        surface_of = {}     # (client, xdg_surface) -> wl_surface
        xdg_of = {}         # (client, xdg_toplevel) -> xdg_surface
        titles = {}         # (client, xdg_toplevel) -> title
        pending = {}        # (client, xdg_surface) -> geometry set since its last commit
        committed = {}      # (client, wl_surface) -> geometry
        for line in self.log().splitlines():
            m = PROTO.search(line)
            if not m:
                continue
            client, interface, number, request, args = m.groups()
            if interface == "xdg_wm_base" and request == "get_xdg_surface":
                ids = re.findall(r"@(\d+)", args)
                surface_of[(client, ids[0])] = ids[1]
            elif interface == "xdg_surface" and request == "get_toplevel":
                xdg_of[(client, re.findall(r"@(\d+)", args)[0])] = number
            elif interface == "xdg_toplevel" and request == "set_title":
                titles[(client, number)] = args
            elif interface == "xdg_surface" and request == "set_window_geometry":
                pending[(client, number)] = tuple(int(v) for v in args.split(","))
            elif interface == "wl_surface" and request == "commit":
                for (c, xdg), geometry in list(pending.items()):
                    if c == client and surface_of.get((c, xdg)) == number:
                        committed[(c, number)] = geometry
                        del pending[(c, xdg)]
        for (client, toplevel), title in titles.items():
            if title.startswith('"' + title_prefix):
                xdg = xdg_of.get((client, toplevel))
                return committed.get((client, surface_of.get((client, xdg))))
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


# What the compositor reports, and the window's content size that follows: the
# window is 40 pixels narrower and 80 lower than the monitor, at most 1200 by
# 800; with no monitor at all, as on a 1024 by 768 one.
WAYLAND_CASES = [
    ("a small monitor", ["--width=800", "--height=600"], (760, 520)),
    ("a large monitor, the window at its largest", ["--width=1920", "--height=1080"], (1200, 800)),
    ("a portrait monitor (turned)", ["--width=800", "--height=600", "--transform=rotate-90"], (560, 720)),
    # 1600 by 1200 device pixels: the window is sized in the monitor's own (logical) pixels.
    ("a monitor at scale 2", ["--width=800", "--height=600", "--scale=2"], (760, 520)),
    ("no monitor", ["--no-outputs"], (984, 688)),
]


@unittest.skipUnless(shutil.which("weston"), "weston is missing (tools/install-deps.sh installs it)")
class WaylandWindowSize(ScreenTest):
    def test_the_window_is_sized_on_the_monitor_the_compositor_gives(self):
        for number, (name, args, size) in enumerate(WAYLAND_CASES):
            with self.subTest(name):
                geometry, content = self.check_size(number, args, size)
                print("\n%s: the compositor has the window at %s, the content at %s" % (name, geometry, content),
                      file=sys.stderr)

    def check_size(self, number, args, size):
        folder = self.new_folder()
        weston = Weston(folder, "quorvan-wayland-%d" % number, args)
        (geometry, content), process = self.measure_program(
            folder, {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston.socket},
            lambda process: self.measure(weston, process), weston.stop)
        # The content fills the window below the title bar the program draws itself.
        self.assertEqual(content[2:], size, "the window's content" + program_report(process))
        self.assertEqual(geometry[2], size[0], "the window's width the compositor has")
        self.assertGreater(content[1], geometry[1], "no title bar above the content")
        return geometry, content

    def measure(self, weston, process):
        """The window geometry the compositor has and the content's box (x, y,
        width, height), both in the window surface's coordinates, once they
        agree: the content's left, right and bottom edges are the window's."""
        def observe():
            geometry = weston.window_geometry(BASE_TITLE)
            content = content_of(process)
            box = content and extents_in(content, pyatspi.WINDOW_COORDS)
            seen = (geometry, box)
            if not geometry or not box:
                return None, seen
            gx, gy, gw, gh = geometry
            x, y, w, h = box
            return (seen if (x, x + w, y + h) == (gx, gx + gw, gy + gh) else None), seen
        return wait_observed(process, observe, "the window on the compositor and on the accessibility bus",
                             weston.check_alive)


# ---- X11 ----------------------------------------------------------------------------------------------

# The virtual screen, and the window's box that follows: centred, 40 pixels
# narrower and 80 lower than the screen, at most 1200 by 800.
X11_CASES = [
    ("a small screen", "1000x700", (20, 40, 960, 620)),
    ("a large screen, the window at its largest", "1920x1200", (360, 200, 1200, 800)),
]


class X11WindowSize(ScreenTest):
    def test_the_window_is_sized_and_centred_on_the_screen(self):
        for name, screen, box in X11_CASES:
            with self.subTest(name):
                window, content = self.check_box(screen, box)
                print("\n%s: the X server has the window at %s, the content at %s" % (name, window, content),
                      file=sys.stderr)

    def check_box(self, screen, box):
        xvfb, display = rigmod.start_xvfb(screen)

        def stop_xvfb():
            xvfb.terminate()
            xvfb.wait(10)
        (window, content), process = self.measure_program(
            self.new_folder(), {"GDK_BACKEND": "x11", "DISPLAY": display},
            lambda process: self.measure(display, process), stop_xvfb)
        # No window manager: the X window is the window, with no frame around the content.
        self.assertEqual(window, box, "the window on the X server" + program_report(process))
        self.assertEqual(content, box, "the window's content on the accessibility bus")
        return window, content

    def measure(self, display, process):
        """The main window's box on the X server and its content's on the
        accessibility bus, once the window is shown and both are there."""
        def xdotool(*args):
            return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30).stdout

        def observe():
            windows = xdotool("search", "--onlyvisible", "--pid", str(process.pid), "--name", "^" + BASE_TITLE).split()
            window = None
            if windows:
                values = dict(v.split("=", 1) for v in xdotool("getwindowgeometry", "--shell", windows[0]).split())
                window = tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            content = content_of(process)
            box = content and extents_in(content, pyatspi.DESKTOP_COORDS)
            seen = (window, box)
            return (seen if window and box and box[2:] == window[2:] else None), seen
        return wait_observed(process, observe, "the window on the X server and on the accessibility bus")


if __name__ == "__main__":
    unittest.main()
