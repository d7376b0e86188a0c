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


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30).stdout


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


def stop_xvfb(xvfb):
    if xvfb.poll() is None:
        xvfb.terminate()
        xvfb.wait(10)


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
PROTO = re.compile(r"\]\[proto\] client (\S+) (rq|ev) (\w+)@(\d+)\.(\w+)\((.*)\)$")


class Weston:
    """A weston with the arguments `args` (its backend and monitors first), on
    the X display `display` for its X11 backend, its socket in the run's
    runtime folder, recording every client's requests and events in its log."""

    def __init__(self, folder, name, args, display=None):
        self.log_path = os.path.join(folder, "weston.log")
        self.socket = name
        runtime = os.environ["XDG_RUNTIME_DIR"]
        env = dict(os.environ, DISPLAY=display) if display else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with open(os.path.join(folder, "weston.stderr"), "w") as stderr:
            self.process = subprocess.Popen(
                ["weston"] + list(args) + ["--idle-time=0", "--socket=" + name,
                                           "--logger-scopes=log,proto", "--log=" + self.log_path],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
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

    def window(self, title_prefix):
        """The toplevel whose title starts with `title_prefix`, as the
        compositor has it: the window geometry (x, y, width, height, in the
        surface's coordinates, without its shadows) it last committed, the
        modes (width, height) of the monitors it is on, and the geometry it
        was first shown with; None while there is no such window or it has
        committed no geometry."""
        surface_of = {}     # (client, xdg_surface) -> wl_surface
        xdg_of = {}         # (client, xdg_toplevel) -> xdg_surface
        titles = {}         # (client, xdg_toplevel) -> title
        pending = {}        # (client, xdg_surface) -> geometry set since its last commit
        committed = {}      # (client, wl_surface) -> geometry
        first = {}          # (client, wl_surface) -> the first geometry committed
        modes = {}          # (client, wl_output) -> its current mode
        entered = {}        # (client, wl_surface) -> the wl_outputs it is on
        for line in self.log().splitlines():
            m = PROTO.search(line)
            if not m:
                continue
            client, kind, interface, number, message, args = m.groups()
            ids = re.findall(r"@(\d+)", args)
            if kind == "ev":
                if interface == "wl_output" and message == "mode" and int(args.split(",")[0]) & 1:
                    modes[(client, number)] = tuple(int(v) for v in args.split(",")[1:3])
                elif interface == "wl_surface" and message == "enter":
                    entered.setdefault((client, number), set()).add(ids[0])
                elif interface == "wl_surface" and message == "leave":
                    entered.get((client, number), set()).discard(ids[0])
            elif interface == "xdg_wm_base" and message == "get_xdg_surface":
                surface_of[(client, ids[0])] = ids[1]
            elif interface == "xdg_surface" and message == "get_toplevel":
                xdg_of[(client, ids[0])] = number
            elif interface == "xdg_toplevel" and message == "set_title":
                titles[(client, number)] = args
            elif interface == "xdg_surface" and message == "set_window_geometry":
                pending[(client, number)] = tuple(int(v) for v in args.split(","))
            elif interface == "wl_surface" and message == "commit":
                for (c, xdg), geometry in list(pending.items()):
                    if c == client and surface_of.get((c, xdg)) == number:
                        committed[(c, number)] = geometry
                        first.setdefault((c, number), geometry)
                        del pending[(c, xdg)]
        for (client, toplevel), title in titles.items():
            if title.startswith('"' + title_prefix):
                surface = surface_of.get((client, xdg_of.get((client, toplevel))))
                geometry = committed.get((client, surface))
                on = sorted(modes.get((client, o), (0, 0)) for o in entered.get((client, surface), ()))
                return (geometry, on, first.get((client, surface))) if geometry else None
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


HEADLESS = ["--backend=headless-backend.so", "--no-config"]


def put_pointer_on_second_monitor(display, weston):
    """Moves the second monitor's X window (weston's X11 backend) clear of the
    first and the X pointer into it, and waits until weston has given the
    pointer there: weston puts a new window on the monitor under
    the pointer, and the first monitor's size must not do for it."""
    def windows():
        # "x11 output 1600x1000, window id 2097160", a line for each monitor in turn.
        found = re.findall(r"x11 output \d+x\d+, window id (\d+)", weston.log())
        return found if len(found) == 2 else None
    xdotool(display, "windowmove", wait_for(windows, 30, what="weston's two monitors")[1], 1700, 0)
    xdotool(display, "mousemove", 1700 + 123, 45)
    # The surface under it (the shell's background of that monitor) is told where the pointer is.
    there = re.compile(r" ev wl_pointer@\d+\.(enter\(\d+, wl_surface@\d+, |motion\(\d+, )123\.0+, 45\.0+\)")
    wait_for(lambda: weston.check_alive() or there.search(weston.log()), 30,
             what="weston to have the pointer on the second monitor")


# What the compositor reports, and the window's content size that follows: the
# window is 40 pixels narrower and 80 lower than the monitor, at most 1200 by
# 800; with no monitor at all, as on a 1024 by 768 one.
WAYLAND_CASES = [
    ("a small monitor", HEADLESS + ["--width=800", "--height=600"], (760, 520)),
    ("a large monitor, the window at its largest", HEADLESS + ["--width=1920", "--height=1080"], (1200, 800)),
    ("a portrait monitor (turned)", HEADLESS + ["--width=800", "--height=600", "--transform=rotate-90"], (560, 720)),
    # 1600 by 1200 device pixels: the window is sized in the monitor's own (logical) pixels.
    ("a monitor at scale 2", HEADLESS + ["--width=800", "--height=600", "--scale=2"], (760, 520)),
    ("no monitor", HEADLESS + ["--no-outputs"], (984, 688)),
]

# Two monitors side by side (weston's X11 backend, one X window each, on a
# virtual X display), in both orders: the window is sized for the one the
# compositor puts it on, which the program learns only once it is shown.
TWO_MONITORS = [("800x600", "1600x1000"), ("1600x1000", "800x600")]
SIZE_ON = {(800, 600): (760, 520), (1600, 1000): (1200, 800)}


@unittest.skipUnless(shutil.which("weston"), "weston is missing (tools/install-deps.sh installs it)")
class WaylandWindowSize(ScreenTest):
    def test_the_window_is_sized_on_the_monitor_the_compositor_gives(self):
        for number, (name, args, size) in enumerate(WAYLAND_CASES):
            with self.subTest(name):
                folder = self.new_folder()
                weston = Weston(folder, "quorvan-wayland-%d" % number, args)
                (geometry, content, on, shown), process = self.run_on(folder, weston, lambda on, content: True)
                self.check_content(geometry, content, size, process)
                # With one monitor or none, the window is shown at its size at once.
                self.assertEqual(shown, geometry, "the window's geometry when first shown")
                print("\n%s: the compositor has the window at %s, the content at %s" % (name, geometry, content),
                      file=sys.stderr)

    def test_the_window_is_sized_for_the_monitor_it_is_put_on_of_two(self):
        for first, second in TWO_MONITORS:
            with self.subTest("%s, then %s" % (first, second)):
                folder = self.new_folder()
                config = os.path.join(folder, "weston.ini")
                with open(config, "w") as f:
                    f.write("[output]\nname=X1\nmode=%s\n[output]\nname=X2\nmode=%s\n" % (first, second))
                xvfb, display = rigmod.start_xvfb("3000x1500")
                self.addCleanup(stop_xvfb, xvfb)
                weston = Weston(folder, "quorvan-wayland-two-%s" % first,
                                ["--backend=x11-backend.so", "--use-pixman", "--output-count=2", "--config=" + config],
                                display)
                self.addCleanup(weston.stop)
                put_pointer_on_second_monitor(display, weston)
                # Once on a monitor, the window takes its size (or fails the wait with what it has).
                (geometry, content, on, shown), process = self.run_on(
                    folder, weston, lambda on, content: len(on) == 1 and SIZE_ON.get(on[0]) == content[2:])
                # Not the first: its size would have done.
                self.assertEqual(on, [tuple(int(v) for v in second.split("x"))], "the monitors the window is on")
                self.check_content(geometry, content, SIZE_ON[on[0]], process)
                print("\n%s, then %s: the window is on the second, at %s, the content at %s" % (
                    first, second, geometry, content), file=sys.stderr)

    def run_on(self, folder, weston, settled):
        return self.measure_program(folder, {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston.socket},
                                    lambda process: self.measure(weston, process, settled), weston.stop)

    def check_content(self, geometry, content, size, process):
        # The content fills the window below the title bar the program draws itself.
        self.assertEqual(content[2:], size, "the window's content" + program_report(process))
        self.assertEqual(geometry[2], size[0], "the window's width the compositor has")
        self.assertGreater(content[1], geometry[1], "no title bar above the content")

    def measure(self, weston, process, settled):
        """The window geometry the compositor has and the content's box (x,
        y, width, height), both in the window surface's coordinates, the modes
        of the monitors the window is on and the geometry it was first shown
        with, once the geometry and the content agree (the content's left,
        right and bottom edges are the window's) and `settled(monitors,
        content)` holds."""
        def observe():
            window = weston.window(BASE_TITLE)
            content = content_of(process)
            box = content and extents_in(content, pyatspi.WINDOW_COORDS)
            seen = (window, box)
            if not window or not box:
                return None, seen
            (gx, gy, gw, gh), on, shown = window
            x, y, w, h = box
            if (x, x + w, y + h) != (gx, gx + gw, gy + gh) or not settled(on, box):
                return None, seen
            return (window[0], box, on, shown), seen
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
        (window, content), process = self.measure_program(
            self.new_folder(), {"GDK_BACKEND": "x11", "DISPLAY": display},
            lambda process: self.measure(display, process), lambda: stop_xvfb(xvfb))
        # No window manager: the X window is the window, with no frame around the content.
        self.assertEqual(window, box, "the window on the X server" + program_report(process))
        self.assertEqual(content, box, "the window's content on the accessibility bus")
        return window, content

    def measure(self, display, process):
        """The main window's box on the X server and its content's on the
        accessibility bus, once the window is shown and both are there."""
        def observe():
            windows = xdotool(display, "search", "--onlyvisible", "--pid", process.pid,
                              "--name", "^" + BASE_TITLE).split()
            window = None
            if windows:
                geometry = xdotool(display, "getwindowgeometry", "--shell", windows[0])
                values = dict(v.split("=", 1) for v in geometry.split())
                window = tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            content = content_of(process)
            box = content and extents_in(content, pyatspi.DESKTOP_COORDS)
            seen = (window, box)
            return (seen if window and box and box[2:] == window[2:] else None), seen
        return wait_observed(process, observe, "the window on the X server and on the accessibility bus")


if __name__ == "__main__":
    unittest.main()
