"""The Linux program as a test sees it: started on the rig, its window found by
its process, its controls on the accessibility bus, its log read from its home.
Everything is done as a user does it: clicks and keys through the X server."""

import os
import re
import subprocess
import time

import pyatspi

import rig as rigmod
from rig import BASE_TITLE, Timeout, wait_for

EXE = os.environ.get("QUORVAN_LINUX_EXE") or os.path.join(rigmod.ROOT, "build", "linux", "quorvan3")

ENGINES = ["Google", "Yahoo", "Bing", "arXiv"]
ENGINE_HOSTS = ["www.google.com", "search.yahoo.com", "www.bing.com", "arxiv.org"]
RESULTS_PREFIX = [
    "https://www.google.com/search?q=",
    "https://search.yahoo.com/search?p=",
    "https://www.bing.com/search?q=",
    "https://arxiv.org/search/?searchtype=all&query=",
]

# The controls of the test sites' result page (tests/live/sites/results.html)
# by the top of their row; each is clicked 24 pixels from its left and in its middle.
ROWS = {
    "country": 80, "other": 112, "lookalike": 144, "blank": 176, "open": 208, "push": 240,
    "flood": 272, "reload": 304, "refused": 336, "typed": 440,
    "continued": 472, "under": 504, "arxivunder": 536, "arxivlonger": 568,
    "forward": 600, "refresh": 632, "twice": 664,
}


def page_url_line(tab, address):
    return "page url (%s): %s" % (ENGINES[tab], address)


def results_info(query, host, viewport=None):
    """A "page info" line of the results page for `query` on `host`; any
    viewport, or the one given as (width, height)."""
    size = r"[0-9]+x[0-9]+" if viewport is None else "%dx%d" % viewport
    return re.compile("page info: " + re.escape(query) + " - results on " + re.escape(host) +
                      r" \| text=[1-9][0-9]* \| viewport=" + size)


ARTICLE_INFO = re.compile(r"page info: Article on example\.org \| .*")


class Quorvan:
    def __init__(self, rig):
        self.rig = rig
        self.process = None
        self.window = None
        self.app = None

    # ---- start and end ----

    def start(self, trust_test_sites=True, home=None, environment=None, cwd=None):
        """Starts the program; `cwd` is its working folder (the suite's own by default)."""
        if not os.access(EXE, os.X_OK):
            raise RuntimeError("no program at %s (build it: cmake --preset linux && cmake --build --preset linux)" % EXE)
        self.stderr_path = os.path.join(self.rig.folder, "stderr-%d.txt" % (self.rig.homes + 1))
        self.stderr = open(self.stderr_path, "w")
        self.process = self.rig.launch([EXE], home=home, stderr=self.stderr, trust_test_sites=trust_test_sites,
                                       environment=environment, **({"cwd": cwd} if cwd else {}))
        self.log_path = os.path.join(self.process.home, "state", "Belmoth", "Quorvan3", "quorvan.log")
        self.window = wait_for(self._main_window, 30, what="the main window")
        if self.rig.user:
            self.check_ordinary_user()
        self.app = wait_for(lambda: rigmod.application_of(self.process.pid), 30,
                            what="the program on the accessibility bus")
        self.frame = wait_for(lambda: rigmod.find(self.app, lambda a: rigmod.role(a) == pyatspi.ROLE_FRAME), 10,
                              what="the main window on the accessibility bus")
        self.entry = wait_for(lambda: rigmod.find(self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_TEXT),
                              10, what="the entry")
        self.button = wait_for(lambda: rigmod.find(
            self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON and a.name == "Search"),
            10, what="the Search button")
        self.tablist = wait_for(lambda: rigmod.find(self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_PAGE_TAB_LIST),
                                10, what="the tab strip")
        return self

    def check_ordinary_user(self):
        """The program and every process it started run as the suite's ordinary
        user alone, the program without capabilities in the suite's own user
        namespace, its web process sandboxed in a user namespace of its own;
        its log is the user's."""
        user = self.rig.user
        pid = self.process.pid

        def check_ids(p):
            status = rigmod.process_status(p)
            if status is None:
                return None  # ended meanwhile
            ids = (status["Uid"].split(), status["Gid"].split())
            if ids != ([str(user.uid)] * 4, [str(user.gid)] * 4):
                raise AssertionError("%s (%d) runs as uid %s, gid %s, not as %s" % (
                    status["Name"], p, *ids, user.name))
            return status
        capabilities = check_ids(pid)["CapEff"]
        if int(capabilities, 16) != 0:
            raise AssertionError("the program has capabilities: " + capabilities)
        namespace = os.readlink("/proc/%d/ns/user" % pid)
        if namespace != os.readlink("/proc/self/ns/user"):
            raise AssertionError("the program runs in a user namespace of its own: " + namespace)
        wait_for(lambda: os.path.exists(self.log_path), 10, what="the log")
        if os.stat(self.log_path).st_uid != user.uid:
            raise AssertionError("the log is not %s's" % user.name)
        web = wait_for(lambda: [p for p in rigmod.children_of(pid)
                                if (rigmod.process_name(p) or "").startswith("WebKitWebProces")], 30,
                       what="the program's web process")
        for p in rigmod.children_of(pid):
            check_ids(p)
        for p in web:
            if os.readlink("/proc/%d/ns/user" % p) == namespace:
                raise AssertionError("the web process %d shares the program's user namespace" % p)

    def _main_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended with %s: %s" % (self.process.returncode, self.stderr_text()))
        for w in self.rig.windows_of(self.process.pid):
            if self.rig.window_name(w).startswith(BASE_TITLE):
                return w
        return None

    def stderr_text(self):
        try:
            with open(self.stderr_path) as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def close(self):
        """Ends the program through its menu's File > Exit and gives the exit
        code; kills the program (and gives None) when it does not end so."""
        if self.process is None or self.process.poll() is not None:
            return self.process.returncode if self.process else None
        try:
            self.choose_exit()
            return self.process.wait(15)
        except Exception:
            self.process.kill()
            self.process.wait(10)
            return None
        finally:
            self.stderr.close()

    def choose_exit(self):
        """Chooses File > Exit, and returns: the program may still ask."""
        exit_item = rigmod.find(self.app, lambda a: rigmod.role(a) == pyatspi.ROLE_MENU_ITEM
                                and a.name.replace("_", "") == "Exit")
        exit_item.queryAction().doAction(0)

    def leave_question(self):
        """The box in which the program asks whether to leave the page (a
        dialog with the buttons Stay and Leave), or None."""
        def is_question(a):
            try:
                if rigmod.role(a) not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
                    return False
                names = {b.name.replace("_", "") for b in rigmod.descendants(a)
                         if rigmod.role(b) == pyatspi.ROLE_PUSH_BUTTON}
                return {"Stay", "Leave"} <= names
            except Exception:
                return False  # closed meanwhile
        return next((w for w in rigmod.descendants(self.app, 1) if is_question(w)), None)

    def leave_button(self, name):
        question = self.leave_question()
        return question and rigmod.find(question, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                                        and a.name.replace("_", "") == name)

    def transient_for(self, window):
        """The X window that `window` is a dialog of, or None."""
        out = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"],
                             env=dict(os.environ, DISPLAY=self.rig.display),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30).stdout
        found = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else None

    # ---- the window ----

    def title(self):
        return self.rig.window_name(self.window)

    def wait_title(self, predicate, timeout=rigmod.DEFAULT_WAIT, what="the title"):
        last = [None]

        def check():
            last[0] = self.title()
            return predicate(last[0])
        try:
            return wait_for(check, timeout, what=what)
        except Timeout as e:
            raise Timeout("%s; the title is %r" % (e, last[0]))

    def wait_loaded(self, timeout=rigmod.DEFAULT_WAIT):
        """Until the title has no loading note."""
        return self.wait_title(lambda t: t.startswith(BASE_TITLE) and "loading" not in t, timeout,
                               what="the loading note to leave the title")

    def focus_window(self):
        self.rig.xdotool("windowfocus", "--sync", self.window, check=False)

    def center_of(self, accessible):
        x, y, w, h = rigmod.extents(accessible)
        return x + w // 2, y + h // 2

    def click_accessible(self, accessible):
        self.rig.click(*self.center_of(accessible))

    # ---- the entry, the button and the tabs ----

    def entry_text(self):
        t = self.entry.queryText()
        return t.getText(0, -1)

    def entry_selection(self):
        """(start, end) of the entry's selection, or None."""
        t = self.entry.queryText()
        if t.getNSelections() == 0:
            return None
        return tuple(t.getSelection(0))

    def tabs(self):
        return [a for a in self.tablist if a is not None and rigmod.role(a) == pyatspi.ROLE_PAGE_TAB]

    def selected_tab(self):
        for i, tab in enumerate(self.tabs()):
            if rigmod.has_state(tab, pyatspi.STATE_SELECTED):
                return i
        return None

    def click_tab(self, index):
        self.click_accessible(self.tabs()[index])

    def search(self, query, by="enter"):
        """Clicks into the entry, replaces its text with `query` and searches, by Enter or the button."""
        self.click_accessible(self.entry)
        wait_for(lambda: rigmod.has_state(self.entry, pyatspi.STATE_FOCUSED), 5, what="the entry's focus")
        self.rig.key("ctrl+a")
        self.rig.type(query)
        wait_for(lambda: self.entry_text() == query, 5, what="the query in the entry")
        if by == "enter":
            self.rig.key("Return")
        else:
            self.click_accessible(self.button)

    def search_and_load(self, query, tab=0):
        before = len(self.log())
        self.search(query)
        self.wait_log(results_info(query, ENGINE_HOSTS[tab]), before)
        return before

    # ---- the page ----

    def document(self):
        """The page's document on the accessibility bus (as tall as the document)."""
        return wait_for(lambda: rigmod.find(self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_DOCUMENT_WEB), 10,
                        what="the page on the accessibility bus")

    def page_box(self):
        """(x, y, width, height) of the page area on the screen: the web view
        that holds the document."""
        return rigmod.extents(self.document().parent)

    def page_size(self):
        return self.page_box()[2:]

    def click_row(self, row, button=1, modifiers=()):
        x, y, _, _ = self.page_box()
        self.rig.click(x + 40, y + ROWS[row] + 12, button, modifiers)

    def page_field(self, name):
        """The page's text field with the accessible name `name`, or None."""
        document = rigmod.find(self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_DOCUMENT_WEB)
        if document is None:
            return None
        return rigmod.find(document, lambda a: rigmod.role(a) == pyatspi.ROLE_ENTRY and a.name == name)

    def page_field_text(self, name):
        field = self.page_field(name)
        try:
            return field.queryText().getText(0, -1) if field is not None else None
        except Exception:
            return None  # replaced meanwhile

    def focused(self):
        """Where the keyboard focus is: "entry", "button", "tabs", "page", or None."""
        if rigmod.has_state(self.entry, pyatspi.STATE_FOCUSED):
            return "entry"
        if rigmod.has_state(self.button, pyatspi.STATE_FOCUSED):
            return "button"
        if rigmod.has_state(self.tablist, pyatspi.STATE_FOCUSED) or any(
                rigmod.has_state(t, pyatspi.STATE_FOCUSED) for t in self.tabs()):
            return "tabs"
        document = rigmod.find(self.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_DOCUMENT_WEB)
        if document is not None and (
                rigmod.has_state(document.parent, pyatspi.STATE_FOCUSED) or
                rigmod.find(document, lambda a: rigmod.has_state(a, pyatspi.STATE_FOCUSED)) is not None):
            return "page"  # the view, the document or one of its elements
        return None

    def wait_focus(self, place, timeout=10):
        last = [None]

        def check():
            last[0] = self.focused()
            return last[0] == place
        try:
            wait_for(check, timeout, what="the focus in the %s" % place)
        except Timeout as e:
            raise Timeout("%s; it is in the %s" % (e, last[0]))

    def answer_time(self):
        """How long the program took to answer a question on the accessibility
        bus, which its main loop answers: seconds."""
        start = time.monotonic()
        self.entry.queryText().getText(0, -1)
        return time.monotonic() - start

    def memory_kib(self):
        return rigmod.pss_kib(self.process.pid)

    def top_windows(self):
        """The program's visible top-level X windows."""
        return self.rig.windows_of(self.process.pid)

    # ---- the log ----

    def log(self):
        return rigmod.read_log(self.log_path)

    def _wait_log(self, found, after, timeout, what):
        try:
            return wait_for(lambda: found(self.log()[after:]), timeout, what=what)
        except Timeout as e:
            raise Timeout("%s; the log:\n  %s" % (e, "\n  ".join(self.log())))

    def wait_log(self, expected, after=0, timeout=rigmod.DEFAULT_WAIT):
        """Until a log line after the first `after` is `expected` (a text) or
        matches it (a compiled pattern); gives the line."""
        if isinstance(expected, str):
            return self._wait_log(lambda lines: expected if expected in lines else None, after, timeout,
                                  "the log line %r" % expected)
        return self._wait_log(lambda lines: next((l for l in lines if expected.fullmatch(l)), None), after, timeout,
                              "a log line matching %r" % expected.pattern)

    def log_matches(self, pattern, after=0):
        return [l for l in self.log()[after:] if pattern.fullmatch(l)]
