"""The Linux program's page area as people expect a browser's to behave: back
and forward, reload and stop, zoom, driven by real keys and mouse buttons
against the HTTPS test sites (rig.py). Run it with tests/linux/run.sh."""

import os
import re
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(__file__))

from quorvan import Quorvan, ENGINE_HOSTS, ENGINES, RESULTS_PREFIX, page_url_line, results_info  # noqa: E402
import rig as rigmod  # noqa: E402
from rig import BASE_TITLE, Rig, wait_for  # noqa: E402
from test_linux import ProgramTest, show_tab_line  # noqa: E402


def setUpModule():
    BrowsingTest.rig = Rig().start()


def tearDownModule():
    if BrowsingTest.rig:
        BrowsingTest.rig.stop()


class BrowsingTest(ProgramTest):
    rig = None
    # A key acts at once: a short deadline keeps a run where keys do nothing short.
    REACTION = 5

    def key(self, *chords):
        self.rig.key(*chords)

    def page_click(self, button, modifiers=()):
        """A mouse button over an empty spot of the page."""
        x, y, width, height = self.q.page_box()
        self.rig.click(x + width - 60, y + height // 2, button, modifiers)

    def focus(self, place):
        """The keyboard focus in the search box or, through it and Tab, in the
        page (whose controls move as it zooms)."""
        self.q.click_accessible(self.q.entry)
        self.q.wait_focus("entry")
        if place == "page":
            for _ in range(3):
                self.key("Tab")
            self.q.wait_focus("page")

    # The results page's second column (tests/live/sites/results.html): the
    # fixture pages of these tests, by the top of their row.
    SIDE_ROWS = {"long": 80, "fullscreen": 112, "permission": 144, "download": 176, "hang": 208, "signin": 240}

    def click_side_row(self, row):
        x, y, _, _ = self.q.page_box()
        self.rig.click(x + 480, y + self.SIDE_ROWS[row] + 12)

    def open_side_page(self, row, title):
        """Clicks the results page's `row` and waits for the page titled `title` (a pattern)."""
        before = len(self.q.log())
        self.click_side_row(row)
        self.q.wait_log(re.compile(r"page info: %s \| .*" % title), before)

    def served(self, what):
        return sum(1 for line in self.rig.proxy_log() if line.startswith("sites: GET " + what))

    def showing(self, role, predicate=lambda a: True):
        return rigmod.find(self.q.app, lambda a: rigmod.role(a) == role and rigmod.has_state(a, pyatspi.STATE_SHOWING)
                           and predicate(a))

    def chooser(self):
        return self.showing(pyatspi.ROLE_FILE_CHOOSER) or self.showing(
            pyatspi.ROLE_DIALOG, lambda a: a.name == "Save the download")

    def bar_text(self):
        """The download bar's note while the bar shows, or None."""
        label = self.showing(pyatspi.ROLE_LABEL, lambda a: "notes" in (a.name or "") or "saved" in (a.name or ""))
        return label.name if label is not None else None

    def hang_page(self, button_top):
        """Clicks the page's "Hang the page" button, its top `button_top` pixels into the page, and
        waits until the program has noticed the hang; gives the log's length before the click."""
        before = len(self.q.log())
        x, y, _, _ = self.q.page_box()
        self.rig.click(x + 40, y + button_top + 12)

        # The engine notices a hung page when it next waits for it: on the user's next input.
        def noticed():
            if "page not responding: waiting for it to answer" in self.q.log()[before:]:
                return True
            self.rig.click(x + 600, y + 400)
            return False
        wait_for(noticed, 60, interval=1, what="the hung page to be noticed")
        return before

    def kill_web_processes(self):
        """Ends the program's web processes as a crash does (SIGKILL)."""
        renderers = wait_for(lambda: web_processes(self.q.process.pid), what="a web process")
        for pid in renderers:
            os.kill(pid, 9)

    def find_entry(self):
        return rigmod.find(self.q.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_TEXT and a.name == "Find in page")

    def find_bar_shown(self):
        entry = self.find_entry()
        return entry is not None and rigmod.has_state(entry, pyatspi.STATE_SHOWING)

    def find_count(self):
        label = rigmod.find(self.q.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_LABEL and COUNT.fullmatch(a.name or "")
                            and rigmod.has_state(a, pyatspi.STATE_SHOWING))
        return label.name if label is not None else None


GOOGLE = RESULTS_PREFIX[0]
COUNTRY = "https://www.google.de/search?q=%s&page=2"


class History(BrowsingTest):
    def go(self, how, what):
        if how == "key":
            self.q.click_row("typed")  # the focus in the page, as a reader has it
            self.q.wait_focus("page")
            self.key(what)
        else:
            self.page_click(what)

    def test_back_and_forward_by_keys_and_mouse_buttons_keep_the_page_gone_back_to(self):
        own = GOOGLE + "history"
        country = COUNTRY % "history"
        cases = [  # (how back, how forward)
            (("key", "alt+Left"), ("key", "alt+Right")),
            (("button", 8), ("button", 9)),
            (("key", "alt+KP_Left"), ("key", "alt+KP_Right")),
        ]
        for back, forward in cases:
            with self.subTest(back=back, forward=forward):
                self.q.search_and_load("history")
                before = len(self.q.log())
                self.q.click_row("country")
                self.q.wait_log(page_url_line(0, country), before)
                self.q.wait_log(results_info("history", "www.google.de"), before)
                for step, address in ((back, own), (forward, country), (back, own)):
                    before = len(self.q.log())
                    self.go(*step)
                    self.q.wait_log(page_url_line(0, address), before, self.REACTION + 10)
                    self.q.wait_loaded()
                # The tab comes back to the page the user went back to.
                shown = self.switch_away_and_back(0, "history")
                self.q.wait_log(show_tab_line(0, own), shown)
                self.q.wait_log(results_info("history", "www.google.com"), shown)
                self.assertEqual([l for l in self.q.log() if " not kept: " in l], [])


class ReloadAndStop(BrowsingTest):
    def test_f5_and_ctrl_r_reload_from_the_page_and_the_search_box(self):
        self.q.search_and_load("reload me")
        for key in ("F5", "ctrl+r", "ctrl+F5", "ctrl+shift+r"):
            for place in ("page", "entry"):
                with self.subTest(key=key, place=place):
                    if place == "page":
                        self.q.click_row("typed")
                    else:
                        self.q.click_accessible(self.q.entry)
                    self.q.wait_focus(place)
                    served = self.served("www.google.com /search?q=reload+me")
                    before = len(self.q.log())
                    self.key(key)
                    wait_for(lambda: self.served("www.google.com /search?q=reload+me") > served, self.REACTION,
                             what="the page asked for again")
                    self.q.wait_log(results_info("reload me", ENGINE_HOSTS[0]), before)
                    self.q.wait_loaded()

    def test_escape_stops_a_loading_page_and_the_loading_note_leaves(self):
        self.q.search_and_load("first")
        before = len(self.q.log())
        self.q.search("stalled")  # answered long after any deadline here
        self.q.wait_title(lambda t: t.endswith("  -  loading Google..."), 10, what="the loading note")
        self.key("Escape")
        self.q.wait_title(lambda t: t == BASE_TITLE + "  |  stalled", self.REACTION + 5,
                          what="the loading note to leave")
        self.q.wait_log("navigation completed", before)
        # Escape when nothing loads stays with the search box: its text is unchanged.
        self.key("Escape")
        self.assertEqual(self.q.entry_text(), "stalled")
        self.assertFalse(self.q.log_matches(results_info("stalled", ENGINE_HOSTS[0]), before))


VIEWPORT = re.compile(r"page info: .* \| viewport=([0-9]+)x([0-9]+)")


class Zoom(BrowsingTest):
    def viewport_after(self, before):
        line = self.q.wait_log(VIEWPORT, before)
        m = VIEWPORT.fullmatch(line)
        return int(m.group(1)), int(m.group(2))

    def test_zoom_by_keys_and_ctrl_wheel_shows_in_the_pages_width_and_is_kept(self):
        before = self.q.search_and_load("zoom")
        width, height = self.viewport_after(before)
        cases = [  # (what the user does, zoom level after it)
            (("key", "ctrl+plus"), 1.1),
            (("key", "ctrl+equal"), 1.25),
            (("key", "ctrl+minus"), 1.1),
            (("key", "ctrl+0"), 1.0),
            (("key", "ctrl+KP_Subtract"), 0.9),
            (("key", "ctrl+KP_Add"), 1.0),
            (("wheel", 4), 1.1),
            (("wheel", 4), 1.25),
            (("wheel", 5), 1.1),
            (("key", "ctrl+0"), 1.0),
        ]
        for i, ((how, what), level) in enumerate(cases):
            with self.subTest(step=i, how=what):
                self.focus("page" if i % 3 else "entry")
                if how == "key":
                    self.key(what)
                else:
                    self.page_click(what, ("ctrl",))
                # Every other case reloads, the rest search anew: the level holds across loads.
                before = len(self.q.log())
                if i % 2:
                    self.key("F5")
                else:
                    self.q.search("zoom %d" % i)
                seen = self.viewport_after(before)
                self.assertAlmostEqual(seen[0], width / level, delta=1.5, msg=(seen, width, level))
                self.assertAlmostEqual(seen[1], height / level, delta=1.5, msg=(seen, height, level))


FIND_PAGE = GOOGLE.replace("/search?q=", "/find.html")
COUNT = re.compile(r"[0-9]+ of [0-9]+|[0-9]+\+ matches|No matches")


class Find(BrowsingTest):
    def open_long_page(self):
        self.q.search_and_load("find")
        before = len(self.q.log())
        self.click_side_row("long")
        self.q.wait_log(page_url_line(0, FIND_PAGE + "#at=1"), before)

    def count(self):
        return self.find_count()

    def expect(self, count, at, before):
        last = [None]

        def check():
            last[0] = self.count()
            return last[0] == count
        try:
            wait_for(check, self.REACTION, what="the count %r" % count)
        except rigmod.Timeout as e:
            raise rigmod.Timeout("%s; it is %r" % (e, last[0]))
        if at is not None:
            self.q.wait_log(page_url_line(0, FIND_PAGE + "#at=%d" % at), before, self.REACTION)

    def test_find_counts_steps_through_matches_and_gives_the_focus_back(self):
        self.open_long_page()
        for opened_from in ("page", "entry"):
            with self.subTest(opened_from=opened_from):
                self.focus(opened_from)
                self.key("ctrl+f")
                wait_for(lambda: self.find_entry() is not None and rigmod.has_state(self.find_entry(),
                                                                                    pyatspi.STATE_FOCUSED),
                         self.REACTION, what="the find field's focus")
                self.key("ctrl+a")
                before = len(self.q.log())
                self.rig.type("needle")
                self.expect("1 of 5", None, before)
                steps = [  # (key, count, the match scrolled into view)
                    ("Return", "2 of 5", 2), ("Return", "3 of 5", 3), ("shift+Return", "2 of 5", 2),
                    ("shift+Return", "1 of 5", 1), ("shift+Return", "5 of 5", 5), ("Return", "1 of 5", 1),
                    ("F3", "2 of 5", 2), ("shift+F3", "1 of 5", 1),
                ]
                for key, count, at in steps:
                    before = len(self.q.log())
                    self.key(key)
                    self.expect(count, at, before)
                self.key("ctrl+a")
                self.rig.type("haystack")
                self.expect("No matches", None, 0)
                self.key("Escape")
                wait_for(lambda: not self.find_bar_shown(), self.REACTION, what="the find bar to close")
                # Keys go on to the page: typed until the page has one (a key
                # typed while the engine moves its focus may be lost to it).
                before = len(self.q.log())
                reached = page_url_line(0, FIND_PAGE + "#key=z")

                def page_has_key():
                    if reached in self.q.log()[before:]:
                        return True
                    self.rig.type("z")
                    return False
                wait_for(page_has_key, self.REACTION, interval=1, what="a key typed to reach the page")

    def test_more_matches_than_the_engine_counts_say_so_and_are_stepped_through(self):
        before = len(self.q.log())
        self.q.search("thousands of matches")
        self.q.wait_log(re.compile(r"page info: Many matches on .*"), before)
        self.q.wait_loaded()
        page = GOOGLE + "thousands+of+matches"
        self.focus("entry")
        self.key("ctrl+f")
        wait_for(lambda: self.find_entry() is not None and rigmod.has_state(self.find_entry(), pyatspi.STATE_FOCUSED),
                 self.REACTION, what="the find field's focus")
        before = len(self.q.log())
        self.rig.type("straw")
        # Each letter typed is a search, which counts past the engine's limit
        # over a long page: the first scroll to a match may take a while.
        self.q.wait_log(page_url_line(0, page + "#at=1"), before, 60)
        wait_for(lambda: self.count() == "1000+ matches", 30, what="the count 1000+ matches")
        # Past the last counted match and around the ends, the count staying.
        for key, at in (("Return", 2), ("Return", 3), ("shift+Return", 2), ("shift+Return", 1),
                        ("shift+Return", 1200), ("shift+Return", 1199), ("Return", 1200), ("Return", 1)):
            before = len(self.q.log())
            self.key(key)
            self.q.wait_log(page_url_line(0, page + "#at=%d" % at), before, 30)
            self.assertEqual(self.count(), "1000+ matches")

    def test_the_find_bar_is_a_place_in_the_tab_order(self):
        self.open_long_page()
        self.focus("entry")
        self.key("ctrl+f")
        wait_for(self.find_bar_shown, self.REACTION, what="the find bar")
        focused = lambda: rigmod.has_state(self.find_entry(), pyatspi.STATE_FOCUSED)  # noqa: E731
        wait_for(focused, self.REACTION, what="the find field's focus")
        self.key("Tab")
        self.q.wait_focus("entry", self.REACTION)  # after the find bar, around again
        self.key("shift+Tab")
        wait_for(focused, self.REACTION, what="the find field's focus again")
        self.key("shift+Tab")
        self.q.wait_focus("page", self.REACTION)


class Print(BrowsingTest):
    def dialogs(self):
        return [a for a in self.q.app if a is not None and rigmod.role(a) == pyatspi.ROLE_DIALOG
                and rigmod.has_state(a, pyatspi.STATE_SHOWING)]

    def test_ctrl_p_opens_the_desktops_print_dialog_and_escape_cancels_it(self):
        self.q.search_and_load("print")
        for place in ("page", "entry"):
            with self.subTest(place=place):
                self.focus(place)
                self.key("ctrl+p")
                dialog = wait_for(self.dialogs, self.REACTION + 10, what="the print dialog")[0]
                self.assertEqual(dialog.name, "Print")
                self.key("Escape")
                wait_for(lambda: not self.dialogs(), self.REACTION, what="the print dialog to close")
                # The window goes on answering: a search still loads.
                before = len(self.q.log())
                self.q.search("after printing")
                self.q.wait_log(results_info("after printing", ENGINE_HOSTS[0]), before)


class PrintFailure(BrowsingTest):
    """A print into a file that cannot be written fails: the log and the user
    are told. The desktop's print dialog prints to a file in the program's
    working folder by default, here /proc, where nothing can be made, not even
    by root."""

    def setUp(self):
        self.q = Quorvan(self.rig)
        self.addCleanup(self._end)
        self.q.start(cwd="/proc")
        self.q.wait_log("navigation completed", timeout=30)
        self.q.wait_loaded()

    def showing_dialog(self, name):
        for a in self.q.app:
            if a is not None and rigmod.role(a) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                    a.name == name and rigmod.has_state(a, pyatspi.STATE_SHOWING):
                return a
        return None

    def message(self):
        """The message that says the page could not be printed, or None."""
        for a in self.q.app:
            if a is not None and rigmod.role(a) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                    rigmod.has_state(a, pyatspi.STATE_SHOWING) and any(
                        rigmod.role(l) == pyatspi.ROLE_LABEL and l.name == "The page could not be printed."
                        for l in rigmod.descendants(a)):
                return a
        return None

    def test_a_print_that_fails_is_logged_and_said(self):
        self.q.search_and_load("print fails")
        self.focus("page")
        self.key("ctrl+p")
        dialog = wait_for(lambda: self.showing_dialog("Print"), self.REACTION + 10, what="the print dialog")
        printer = wait_for(lambda: rigmod.find(dialog, lambda a: a.name == "Print to File" and
                                               rigmod.role(a) == pyatspi.ROLE_TABLE_CELL), self.REACTION,
                           what="the printer Print to File")
        x, y, width, height = rigmod.extents(printer)
        self.rig.click(x + width // 2, y + height // 2)
        wait_for(lambda: rigmod.find(dialog, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON and
                                     a.name == "/proc/output.pdf" and rigmod.has_state(a, pyatspi.STATE_SHOWING)),
                 self.REACTION, what="the file to print to, in the working folder")
        before = len(self.q.log())
        button = rigmod.find(dialog, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                             and a.name.replace("_", "") == "Print")
        x, y, width, height = rigmod.extents(button)
        self.rig.click(x + width // 2, y + height // 2)
        self.q.wait_log(re.compile(r"print failed: .+"), before, 30)
        message = wait_for(self.message, self.REACTION, what="the message")
        texts = [a.name for a in rigmod.descendants(message) if rigmod.role(a) == pyatspi.ROLE_LABEL]
        self.assertIn("Error opening file", " ".join(texts))
        self.assertFalse(os.path.exists("/proc/output.pdf"))
        # The message goes with its button, and the program goes on.
        close = rigmod.find(message, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON)
        close.queryAction().doAction(0)
        wait_for(lambda: self.message() is None, self.REACTION, what="the message to close")
        before = len(self.q.log())
        self.q.search("after the failed print")
        self.q.wait_log(results_info("after the failed print", ENGINE_HOSTS[0]), before)


class Permissions(BrowsingTest):
    def question(self):
        for a in self.q.app:
            if a is not None and rigmod.role(a) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                    rigmod.has_state(a, pyatspi.STATE_SHOWING):
                return a
        return None

    def test_a_permission_request_asks_the_user_and_deny_is_the_default(self):
        # Each case on an engine of its own: the engine keeps a site's answer for its page.
        cases = [  # (tab, how the user answers, the page's answer)
            (0, "Return", "denied"),
            (1, "Allow", "granted"),
            (2, "Escape", "denied"),
            (3, "Deny", "denied"),
        ]
        self.q.search_and_load("permission")
        for tab, answer, result in cases:
            with self.subTest(engine=ENGINES[tab], answer=answer):
                host = ENGINE_HOSTS[tab]
                page = "https://%s/permission.html" % host
                if self.q.selected_tab() != tab:
                    before = len(self.q.log())
                    self.q.click_tab(tab)
                    self.q.wait_log(results_info("permission", host), before)
                before = len(self.q.log())
                self.click_side_row("permission")
                self.q.wait_log(re.compile(r"page info: Permissions on .*"), before)
                x, y, _, _ = self.q.page_box()
                self.rig.click(x + 40, y + 80 + 12)  # "Show notifications"
                dialog = wait_for(self.question, self.REACTION + 10, what="the question")
                text = " ".join(a.name for a in rigmod.descendants(dialog) if rigmod.role(a) == pyatspi.ROLE_LABEL)
                self.assertIn(host + " wants to show notifications.", text)
                if answer in ("Return", "Escape"):
                    self.key(answer)
                else:
                    button = rigmod.find(dialog, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                                         and a.name.replace("_", "") == answer)
                    button.queryAction().doAction(0)
                wait_for(lambda: self.question() is None, self.REACTION, what="the question to close")
                self.q.wait_log("permission notifications for %s: %s" % (
                    host, "allowed" if result == "granted" else "denied"), before)
                if tab != 3:  # arXiv's site is not one whose address the program reports
                    self.q.wait_log(page_url_line(tab, page + "#notifications=" + result), before)

    def test_pointer_lock_is_asked_in_its_own_words_and_escape_gives_the_pointer_back(self):
        host = ENGINE_HOSTS[0]
        page = "https://%s/permission.html" % host
        # (Sharing the screen, the page's other button, needs a desktop portal
        # to share a screen through, which the rig's display lacks: the engine
        # refuses it there without asking.)
        self.q.search_and_load("own words")
        self.open_side_page("permission", r"Permissions on .*")
        cases = [  # (the page's button's row, the question's words, the log's word, the answer, the page's outcome)
            (144, "wants to hide your mouse pointer and take over its movements.", "pointer lock", "Deny",
             "#pointer=error"),
            (144, "wants to hide your mouse pointer and take over its movements.", "pointer lock", "Allow",
             "#pointer=locked"),
        ]
        for row, words, kind, answer, outcome in cases:
            with self.subTest(kind=kind, answer=answer):
                before = len(self.q.log())
                x, y, _, _ = self.q.page_box()
                self.rig.click(x + 40, y + row + 12)
                dialog = wait_for(self.question, self.REACTION + 10, what="the question")
                text = " ".join(a.name for a in rigmod.descendants(dialog) if rigmod.role(a) == pyatspi.ROLE_LABEL)
                self.assertIn(host + " " + words, text)
                self.assertNotIn("microphone", text)
                button = rigmod.find(dialog, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                                     and a.name.replace("_", "") == answer)
                button.queryAction().doAction(0)
                wait_for(lambda: self.question() is None, self.REACTION, what="the question to close")
                self.q.wait_log("permission %s for %s: %s" % (kind, host, "allowed" if answer == "Allow" else "denied"),
                                before)
                self.q.wait_log(page_url_line(0, page + outcome), before)
        # A locked pointer is the page's until Escape gives it back.
        before = len(self.q.log())
        self.key("Escape")
        self.q.wait_log(page_url_line(0, page + "#pointer=unlocked"), before)


class DownloadBar(BrowsingTest):
    """The file chooser and the download bar, as the user sees them."""

    def start_download(self):
        before = len(self.q.log())
        self.click_side_row("download")
        wait_for(self.chooser, self.REACTION + 10, what="the file chooser")
        return before


class Downloads(DownloadBar):
    def test_a_download_goes_where_the_user_chooses_or_is_cancelled(self):
        self.q.search_and_load("download")
        # The chooser starts in the download folder, with the site's name for the file.
        target = os.path.join(self.q.process.home, "Downloads", "saved.txt")

        before = self.start_download()

        def suggested():
            field = rigmod.find(self.chooser(), lambda a: rigmod.role(a) == pyatspi.ROLE_TEXT and
                                rigmod.has_state(a, pyatspi.STATE_FOCUSED))
            return field is not None and field.queryText().getText(0, -1) == "notes.txt"
        wait_for(suggested, self.REACTION, what="the site's name for the file in the chooser")
        self.key("ctrl+a")
        self.rig.type("saved.txt")
        self.key("Return")
        wait_for(lambda: self.chooser() is None, self.REACTION, what="the chooser to close")
        self.q.wait_log("download saved.txt: saved", before)
        wait_for(lambda: self.bar_text() == "saved.txt downloaded", self.REACTION, what="the bar's note")
        with open(target) as f:
            self.assertEqual(f.read(), "Notes from the test sites.\n")
        for name in ("Open", "Show in folder"):
            self.assertIsNotNone(self.showing(pyatspi.ROLE_PUSH_BUTTON, lambda a: a.name.replace("_", "") == name),
                                 name)
        # The page stays where it was, and nothing else was saved.
        self.assertFalse(os.path.exists(os.path.join(self.q.process.home, "notes.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.q.process.home, "Downloads", "notes.txt")))

        before = self.start_download()
        self.key("Escape")
        wait_for(lambda: self.chooser() is None, self.REACTION, what="the chooser to close")
        self.q.wait_log("download notes.txt: cancelled", before)
        wait_for(lambda: self.bar_text() == "notes.txt: download cancelled", self.REACTION, what="the bar's note")
        self.assertFalse(os.path.exists(os.path.join(self.q.process.home, "notes.txt")))


class ReplacedDownloads(DownloadBar):
    """A download that replaces a file is written beside it and moved over it
    only once it has finished; the user's umask gives the modes of a download
    and of what an application started from the bar makes."""

    NOTES = "Notes from the test sites.\n"
    OLD = "The user's own notes, to be kept.\n"
    ROWS = {"fails": 80, "stalls": 112, "whole": 144}

    def setUp(self):
        # The program, and what it starts, inherit this.
        self.addCleanup(os.umask, os.umask(0o022))
        super().setUp()

    def folder(self):
        return os.path.join(self.q.process.home, "Downloads")

    def notes(self):
        with open(os.path.join(self.folder(), "notes.txt")) as f:
            return f.read()

    def replace_notes(self, row):
        """Starts the download in `row` of the page and has it replace notes.txt, as the user would."""
        before = len(self.q.log())
        x, y, _, _ = self.q.page_box()
        self.rig.click(x + 40, y + self.ROWS[row] + 12)
        wait_for(self.chooser, self.REACTION + 10, what="the file chooser")
        self.key("Return")
        replace = wait_for(lambda: self.showing(pyatspi.ROLE_PUSH_BUTTON, lambda a: a.name.replace("_", "") ==
                                                "Replace"), self.REACTION, what="the question whether to replace")
        replace.queryAction().doAction(0)
        return before

    def button(self, name):
        return self.showing(pyatspi.ROLE_PUSH_BUTTON, lambda a: a.name.replace("_", "") == name)

    def partial_files(self):
        return [n for n in os.listdir(self.folder()) if n != "notes.txt"]

    def open_downloads_page(self):
        before = len(self.q.log())
        self.q.search("files to download")
        self.q.wait_log(re.compile(r"page info: Files to download on .*"), before)
        self.q.wait_loaded()

    def start_replacing(self):
        with open(os.path.join(self.folder(), "notes.txt"), "w") as f:
            f.write(self.OLD)
        self.open_downloads_page()

    def wait_running(self):
        """The stalled download under way, written beside the file, the file as it was."""
        wait_for(lambda: self.partial_files() and self.button("Cancel"), self.REACTION + 10,
                 what="the download under way beside the file")
        self.assertEqual(self.notes(), self.OLD)

    def test_a_replaced_file_is_kept_when_the_download_fails_or_is_cancelled_and_replaced_when_it_finishes(self):
        self.start_replacing()
        before = self.replace_notes("fails")
        self.q.wait_log("download notes.txt: failed", before)
        wait_for(lambda: self.bar_text() == "notes.txt: the download failed", self.REACTION, what="the bar's note")
        self.assertEqual(self.notes(), self.OLD)
        self.assertEqual(self.partial_files(), [])

        before = self.replace_notes("stalls")
        self.wait_running()
        cancel = wait_for(lambda: self.button("Cancel"), self.REACTION, what="the bar's Cancel button")
        x, y, width, height = rigmod.extents(cancel)
        self.rig.click(x + width // 2, y + height // 2)
        self.q.wait_log("download notes.txt: cancelled", before)
        wait_for(lambda: self.bar_text() == "notes.txt: download cancelled", self.REACTION, what="the bar's note")
        self.assertIsNone(self.button("Cancel"))
        self.assertEqual(self.notes(), self.OLD)
        self.assertEqual(self.partial_files(), [])

        before = self.replace_notes("whole")
        self.q.wait_log("download notes.txt: saved", before)
        self.assertEqual(self.notes(), self.NOTES)
        self.assertEqual(self.partial_files(), [])
        self.assertEqual(os.stat(os.path.join(self.folder(), "notes.txt")).st_mode & 0o777, 0o644)

    def test_quitting_during_a_download_keeps_the_file_it_was_to_replace(self):
        self.start_replacing()
        self.replace_notes("stalls")
        self.wait_running()
        self.assertEqual(self.q.close(), 0)
        self.assertEqual(self.notes(), self.OLD)
        self.assertEqual(self.partial_files(), [])

    def test_open_says_when_nothing_opens_the_file_and_what_an_application_makes_has_the_users_modes(self):
        self.open_downloads_page()
        before = self.replace_notes_fresh()
        self.q.wait_log("download notes.txt: saved", before)
        # No application for plain text yet.
        before = len(self.q.log())
        self.button("Open").queryAction().doAction(0)
        wait_for(lambda: self.bar_text() == "Nothing could open notes.txt", self.REACTION, what="the bar's note")
        self.q.wait_log(re.compile(r"download notes\.txt: not opened: .+"), before)
        # An application for it, which makes a file of its own beside the download.
        home = self.q.process.home
        made = os.path.join(self.folder(), "made by the application")
        os.makedirs(os.path.join(home, "data", "applications"), exist_ok=True)
        with open(os.path.join(home, "data", "applications", "quorvan-test-maker.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Maker\nMimeType=text/plain;\n"
                    "Exec=sh -c 'cp \"$0\" \"$(dirname \"$0\")/made by the application\"' %f\n")
        with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=quorvan-test-maker.desktop\n")

        # The desktop's list of applications is read again once it has changed.
        def opened():
            if os.path.exists(made):
                return True
            self.button("Open").queryAction().doAction(0)
            return False
        wait_for(opened, 20, interval=2, what="the file the application makes")
        wait_for(lambda: os.path.getsize(made) > 0, self.REACTION, what="the application's copy")
        self.assertEqual(os.stat(made).st_mode & 0o777, 0o644)

    def replace_notes_fresh(self):
        """The whole download saved as notes.txt where there is none yet."""
        before = len(self.q.log())
        x, y, _, _ = self.q.page_box()
        self.rig.click(x + 40, y + self.ROWS["whole"] + 12)
        wait_for(self.chooser, self.REACTION + 10, what="the file chooser")
        self.key("Return")
        return before


def web_processes(pid):
    """The program's web processes (the engine's renderers), below it in the process tree."""
    found = []
    for child in rigmod.children_of(pid):
        try:
            with open("/proc/%d/comm" % child) as f:
                if f.read().startswith("WebKitWebProces"):
                    found.append(child)
        except OSError:
            pass
    return found


class Failures(BrowsingTest):
    RELOADED = "page renderer exited: reloading the page"

    def test_a_page_that_keeps_crashing_gets_the_programs_own_page_and_loads_again_from_it(self):
        self.q.search_and_load("crash")
        for crash in range(1, 4):
            with self.subTest(crash=crash):
                before = len(self.q.log())
                renderers = wait_for(lambda: web_processes(self.q.process.pid), what="a web process")
                for pid in renderers:
                    os.kill(pid, 9)
                if crash < 3:
                    self.q.wait_log(self.RELOADED, before)
                    self.q.wait_log(results_info("crash", ENGINE_HOSTS[0]), before)
                else:
                    self.q.wait_log(re.compile(r"page renderer exited: 3 renderer failures within .*, "
                                               r"leaving the error page"), before)
                    self.q.wait_log(re.compile(r"page info: This page stopped working \| .*"), before)
                    self.assertNotIn(self.RELOADED, self.q.log()[before:])
        self.q.wait_loaded()
        link = wait_for(lambda: rigmod.find(self.q.document(), lambda a: rigmod.role(a) == pyatspi.ROLE_LINK
                                            and a.name == "Load it again"), what="the link to load the page again")
        before = len(self.q.log())
        self.q.click_accessible(link)
        self.q.wait_log(results_info("crash", ENGINE_HOSTS[0]), before)

    def test_a_hung_page_is_noticed_and_loaded_again(self):
        self.q.search_and_load("hang")
        self.open_side_page("hang", r"Hang on www\.google\.com")
        before = self.hang_page(80)
        # A page that may be only busy is given time to answer before it is loaded again.
        reloading = re.compile(r"page not responding for (?:(\d+)m)?(\d+)(?:\.\d+)?s: reloading the page")
        found = reloading.fullmatch(self.q.wait_log(reloading, before, 90))
        self.assertGreaterEqual(int(found.group(1) or 0) * 60 + int(found.group(2)), 25, found.group(0))
        self.q.wait_log(re.compile(r"page info: Hang on www\.google\.com \| .*"), before, 30)
        self.assertLess(self.q.answer_time(), 2.0)


class PopUps(BrowsingTest):
    def shown_document(self, title):
        return rigmod.find(self.q.frame, lambda a: rigmod.role(a) == pyatspi.ROLE_DOCUMENT_WEB and a.name == title
                           and rigmod.has_state(a, pyatspi.STATE_SHOWING))

    def wait_document(self, title):
        return wait_for(lambda: self.shown_document(title), self.REACTION + 10, what="the page %r shown" % title)

    def click_in(self, document, x, y):
        left, top, _, _ = rigmod.extents(document.parent)
        self.rig.click(left + x, top + y)

    def has_text(self, document, text):
        for a in rigmod.descendants(document):
            try:
                if text in a.queryText().getText(0, -1):
                    return True
            except Exception:
                continue
        return False

    def open_sign_in_page(self):
        self.q.search_and_load("signin")
        self.open_side_page("signin", r"Sign in on www\.google\.com")
        return self.wait_document("Sign in on www.google.com")

    def test_a_sign_in_pop_up_keeps_its_opener_and_its_close_brings_the_page_back(self):
        page = self.open_sign_in_page()
        windows = self.q.top_windows()
        area = rigmod.extents(page.parent)
        self.click_in(page, 40, 80 + 12)  # "Sign in"
        popup = self.wait_document("Sign-in window on example.org")
        wait_for(lambda: self.has_text(popup, "Has its opener"), self.REACTION, what="the pop-up's opener")
        self.assertEqual(rigmod.extents(popup.parent), area, "the pop-up in the page area")
        self.assertEqual(self.q.top_windows(), windows, "no other window")
        before = len(self.q.log())
        self.click_in(popup, 40, 80 + 12)  # "Done": tells the opener and closes
        self.q.wait_log(page_url_line(0, "https://www.google.com/signin.html#signed-in=yes"), before)
        self.wait_document("Sign in on www.google.com")
        wait_for(lambda: self.shown_document("Sign-in window on example.org") is None, self.REACTION,
                 what="the pop-up gone")
        # What the pop-up shows was never the tab's page.
        self.assertEqual([l for l in self.q.log() if "Sign-in window" in l or "popup.html" in l], [])

    def test_a_pop_up_asks_for_permissions_and_goes_full_screen_as_its_page_does(self):
        page = self.open_sign_in_page()
        self.click_in(page, 40, 80 + 12)  # "Sign in"
        popup = self.wait_document("Sign-in window on example.org")
        before = len(self.q.log())
        self.click_in(popup, 40, 160 + 12)  # "Show notifications"
        question = wait_for(lambda: [a for a in self.q.app if a is not None and rigmod.role(a) in (
            pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and rigmod.has_state(a, pyatspi.STATE_SHOWING)],
            self.REACTION + 10, what="the question")[0]
        text = " ".join(a.name for a in rigmod.descendants(question) if rigmod.role(a) == pyatspi.ROLE_LABEL)
        self.assertIn("example.org wants to show notifications.", text)
        allow = rigmod.find(question, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                            and a.name.replace("_", "") == "Allow")
        allow.queryAction().doAction(0)
        self.q.wait_log("permission notifications for example.org: allowed", before)
        wait_for(lambda: self.has_text(popup, "Notifications granted"), self.REACTION, what="the pop-up's answer")
        # Its full screen hides the window's rows, as the page's does, until Escape.
        rows = lambda: [rigmod.has_state(a, pyatspi.STATE_SHOWING) for a in (self.q.entry, self.q.tablist)]  # noqa
        self.click_in(popup, 40, 192 + 12)  # "Full screen"
        wait_for(lambda: rows() == [False, False], self.REACTION, what="the window's rows to hide")
        self.key("Escape")
        wait_for(lambda: rows() == [True, True], self.REACTION, what="the window's rows back")

    POPUP = "Sign-in window on example.org"
    OPENER = "Sign in on www.google.com"

    def show_pop_up(self):
        """The sign-in page's pop-up, by its button: (page, pop-up)."""
        page = self.wait_document(self.OPENER)
        self.click_in(page, 40, 80 + 12)  # "Sign in"
        return page, self.wait_document(self.POPUP)

    def open_pop_up(self):
        """The sign-in page with its pop-up shown in its place: (page, pop-up)."""
        self.open_sign_in_page()
        return self.show_pop_up()

    def done_button(self):
        popup = self.wait_document(self.POPUP)
        return wait_for(lambda: rigmod.find(popup, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                                            and a.name == "Done"), self.REACTION, what="the pop-up's button")

    def focus_in(self, document):
        """The keyboard focus is in the view of `document`: the hidden page's
        elements may still say which of them its document would focus."""
        return rigmod.has_state(document.parent, pyatspi.STATE_FOCUSED)

    def test_keys_act_on_the_pop_up_not_on_the_page_hidden_behind_it(self):
        self.open_pop_up()
        opener = self.served("www.google.com /signin.html")
        with self.subTest(key="F5"):
            # F5 loads the pop-up again, and only the pop-up.
            shown = self.served("example.org /popup.html")
            self.key("F5")
            wait_for(lambda: self.served("example.org /popup.html") > shown, self.REACTION,
                     what="the pop-up asked for again")
            self.wait_document(self.POPUP)
        with self.subTest(key="ctrl+f"):
            # Ctrl+F finds in the pop-up's text, which the page behind it does not have.
            self.key("ctrl+f")
            wait_for(lambda: self.find_entry() is not None and rigmod.has_state(self.find_entry(),
                                                                                pyatspi.STATE_FOCUSED),
                     self.REACTION, what="the find field's focus")
            self.rig.type("opener")
            try:
                wait_for(lambda: self.find_count() == "1 of 1", self.REACTION, what="the pop-up's one match")
            finally:
                self.key("Escape")
                wait_for(lambda: not self.find_bar_shown(), self.REACTION, what="the find bar to close")
        width = rigmod.extents(self.done_button())[2]
        with self.subTest(key="ctrl+plus"):
            # Zoom makes the pop-up's button wider on the screen.
            self.key("ctrl+plus")
            wait_for(lambda: rigmod.extents(self.done_button())[2] >= width * 1.05, self.REACTION,
                     what="the pop-up zoomed in")
        with self.subTest(key="alt+Left"):
            # Back, with nothing behind the pop-up, closes it: the page is back where it was, unzoomed.
            self.key("alt+Left")
            page = self.wait_document(self.OPENER)
            wait_for(lambda: self.shown_document(self.POPUP) is None, self.REACTION, what="the pop-up gone")
            sign_in = rigmod.find(page, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON and a.name == "Sign in")
            self.assertEqual(rigmod.extents(sign_in)[2], width, "the page's zoom")
        self.assertEqual(self.served("www.google.com /signin.html"), opener, "the page behind asked for again")

    def test_tab_enters_the_pop_up_never_the_page_hidden_behind_it(self):
        page, popup = self.open_pop_up()
        self.q.click_accessible(self.q.entry)
        self.q.wait_focus("entry")
        for places in range(2):
            with self.subTest(round=places):
                for _ in range(3):  # the Search button, the tab strip, the page area
                    self.key("Tab")
                wait_for(lambda: self.focus_in(popup), self.REACTION, what="the focus in the pop-up")
                self.assertFalse(self.focus_in(page), "the focus in the page behind the pop-up")
                if places == 0:
                    # Entered on its first button, through its three buttons one Tab at a time, and out.
                    for button in ("Done", "Show notifications", "Full screen"):
                        if button != "Done":
                            self.key("Tab")
                        wait_for(lambda: rigmod.find(popup, lambda a: rigmod.role(a) == pyatspi.ROLE_PUSH_BUTTON
                                                     and a.name == button
                                                     and rigmod.has_state(a, pyatspi.STATE_FOCUSED)),
                                 self.REACTION, what="the pop-up's %s button focused" % button)
                    self.key("Tab")
                else:
                    self.q.click_accessible(self.q.entry)
                self.q.wait_focus("entry", self.REACTION)
        self.key("shift+Tab")
        wait_for(lambda: self.focus_in(popup), self.REACTION, what="the focus back in the pop-up")
        self.assertFalse(self.focus_in(page), "the focus in the page behind the pop-up")

    def test_a_crash_closes_the_pop_up_and_loads_the_page_again(self):
        self.open_pop_up()
        before = len(self.q.log())
        self.kill_web_processes()
        self.q.wait_log(Failures.RELOADED, before)
        self.q.wait_log(re.compile(r"page info: Sign in on www\.google\.com \| .*"), before)
        wait_for(lambda: self.shown_document(self.POPUP) is None, self.REACTION, what="the pop-up gone")
        # The page is what the page area shows: its button is there to click
        # (not under a pop-up left blank), and it has the keys again.
        self.show_pop_up()
        self.key("alt+Left")
        wait_for(lambda: self.shown_document(self.POPUP) is None, self.REACTION, what="the pop-up closed")
        before = len(self.q.log())
        self.key("F5")
        self.q.wait_log(re.compile(r"page info: Sign in on www\.google\.com \| .*"), before)

    def test_a_form_posted_to_a_new_window_keeps_its_body_and_back_or_a_search_leaves_it(self):
        for leave in ("alt+Left", "search"):
            with self.subTest(leave=leave):
                page = self.open_sign_in_page()
                self.click_in(page, 40, 112 + 12)  # "Post to a new window"
                self.wait_document("Posted field=kept")
                before = len(self.q.log())
                if leave == "search":
                    self.q.search("after the post")
                    self.q.wait_log(results_info("after the post", ENGINE_HOSTS[0]), before)
                    self.wait_document("after the post - results on www.google.com")
                else:
                    self.key(leave)
                    self.wait_document("Sign in on www.google.com")
                wait_for(lambda: self.shown_document("Posted field=kept") is None, self.REACTION,
                         what="the posted page gone")


FULL_PAGE = GOOGLE.replace("/search?q=", "/fullscreen.html")


class FullScreen(BrowsingTest):
    def window_rows_shown(self):
        return [rigmod.has_state(a, pyatspi.STATE_SHOWING) for a in (self.q.entry, self.q.tablist)]

    def enter_full_screen(self):
        before = len(self.q.log())
        x, y, _, _ = self.q.page_box()
        self.rig.click(x + 40, y + 80 + 12)  # "Full screen"
        self.q.wait_log(page_url_line(0, FULL_PAGE + "#full=1"), before)
        wait_for(lambda: self.window_rows_shown() == [False, False], self.REACTION,
                 what="the search row and the tab strip to hide")
        wait_for(lambda: self.q.page_box() == self.rig.window_geometry(self.q.window), self.REACTION,
                 what="the page to fill the window")

    def leave_by_escape(self, window):
        before = len(self.q.log())
        self.key("Escape")
        self.q.wait_log(page_url_line(0, FULL_PAGE + "#full=0"), before)
        wait_for(lambda: self.window_rows_shown() == [True, True], self.REACTION,
                 what="the search row and the tab strip back")
        wait_for(lambda: self.q.page_box() == window, self.REACTION, what="the page area as it was")

    def test_full_screen_ends_with_the_pages_web_process(self):
        self.q.search_and_load("full")
        self.open_side_page("fullscreen", r"Full screen on www\.google\.com")
        window = self.q.page_box()
        self.enter_full_screen()
        before = len(self.q.log())
        self.kill_web_processes()
        self.q.wait_log(Failures.RELOADED, before)
        self.q.wait_log(re.compile(r"page info: Full screen on www\.google\.com \| .*"), before)
        wait_for(lambda: self.window_rows_shown() == [True, True], self.REACTION,
                 what="the search row and the tab strip back")
        wait_for(lambda: self.q.page_box() == window, self.REACTION, what="the page area as it was")

    def test_full_screen_ends_when_its_hung_page_is_ended_and_loaded_again(self):
        self.q.search_and_load("full")
        self.open_side_page("fullscreen", r"Full screen on www\.google\.com")
        window = self.q.page_box()
        self.enter_full_screen()
        before = self.hang_page(144)
        self.q.wait_log(re.compile(r"page not responding for .*: reloading the page"), before, 90)
        self.q.wait_log(re.compile(r"page info: Full screen on www\.google\.com \| .*"), before, 30)
        wait_for(lambda: self.window_rows_shown() == [True, True], self.REACTION,
                 what="the search row and the tab strip back")
        wait_for(lambda: self.q.page_box() == window, self.REACTION, what="the page area as it was")

    def test_full_screen_is_the_page_alone_and_the_download_bar_comes_back_after(self):
        self.q.search_and_load("full")
        before = len(self.q.log())
        self.click_side_row("download")
        wait_for(self.chooser, self.REACTION + 10, what="the file chooser")
        self.key("Return")
        self.q.wait_log("download notes.txt: saved", before)
        wait_for(lambda: self.bar_text() == "notes.txt downloaded", self.REACTION, what="the download bar")
        self.open_side_page("fullscreen", r"Full screen on www\.google\.com")
        window = self.q.page_box()
        self.enter_full_screen()
        wait_for(lambda: self.bar_text() is None, self.REACTION, what="the download bar to hide")
        self.leave_by_escape(window)
        wait_for(lambda: self.bar_text() == "notes.txt downloaded", self.REACTION, what="the download bar back")

    def test_a_pages_full_screen_hides_the_windows_rows_until_escape_or_the_pages_exit(self):
        self.q.search_and_load("full")
        self.open_side_page("fullscreen", r"Full screen on www\.google\.com")
        window = self.q.page_box()
        for leave in ("Escape", "the page's exit"):
            with self.subTest(leave=leave):
                before = len(self.q.log())
                x, y, _, _ = self.q.page_box()
                self.rig.click(x + 40, y + 80 + 12)  # "Full screen"
                self.q.wait_log(page_url_line(0, FULL_PAGE + "#full=1"), before)
                wait_for(lambda: self.window_rows_shown() == [False, False], self.REACTION,
                         what="the search row and the tab strip to hide")
                # The page takes the whole window, which the engine asks to fill the
                # screen (a window manager's job: the rig's bare display has none).
                wait_for(lambda: self.q.page_box() == self.rig.window_geometry(self.q.window), self.REACTION,
                         what="the page to fill the window")
                before = len(self.q.log())
                if leave == "Escape":
                    self.key("Escape")
                else:
                    x, y, _, _ = self.q.page_box()
                    self.rig.click(x + 40, y + 112 + 12)  # "Leave full screen"
                self.q.wait_log(page_url_line(0, FULL_PAGE + "#full=0"), before)
                wait_for(lambda: self.window_rows_shown() == [True, True], self.REACTION,
                         what="the search row and the tab strip back")
                wait_for(lambda: self.q.page_box() == window, self.REACTION, what="the page area as it was")


if __name__ == "__main__":
    unittest.main(verbosity=2)
