"""The Linux program end to end: build/linux/quorvan3 on a virtual display,
driven by real clicks and keys, against the HTTPS test sites under the
engines' own host names (rig.py). Run it with tests/linux/run.sh."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))

import rig as rigmod  # noqa: E402
from quorvan import (ARTICLE_INFO, ENGINE_HOSTS, ENGINES, RESULTS_PREFIX, Quorvan,  # noqa: E402
                     page_url_line, results_info)
from rig import BASE_TITLE, Rig, wait_for  # noqa: E402

# The self-reloading page goes on this long: long enough for dozens of loads.
RELOAD_SECONDS = 20

RIG = None


def setUpModule():
    global RIG
    RIG = Rig(reload_seconds=RELOAD_SECONDS).start()


def tearDownModule():
    if RIG:
        RIG.stop()


def show_tab_line(tab, address):
    return "show tab %s -> %s" % (ENGINES[tab], address)


def results(tab, query_url):
    return RESULTS_PREFIX[tab] + query_url


class ProgramTest(unittest.TestCase):
    """Each test has a program of its own, with a fresh home, started on the
    shared rig and shown with its first page loaded."""

    rig = None

    def setUp(self):
        self.q = Quorvan(self.rig or RIG)
        self.addCleanup(self._end)
        self.q.start()
        self.q.wait_log("navigation completed", timeout=30)
        self.q.wait_loaded()

    def _end(self):
        code = self.q.close()
        self.assertEqual(rigmod.parse_log(self.q.log_path)[1], [], "lines of the log that are not well formed")
        if not self._outcome_ok():
            print("\n---- log of %s\n  %s\n---- standard error\n%s" % (
                self.id(), "\n  ".join(self.q.log()), self.q.stderr_text()), file=sys.stderr)
        self.assertEqual(code, 0, "the program's exit code")

    def _outcome_ok(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is None:
            return True
        errors = getattr(outcome, "errors", None)
        if errors is None:  # Python 3.11+: the result holds them
            result = getattr(outcome, "result", None)
            return not (result and (result.failures or result.errors))
        return all(e[1] is None for e in errors)

    def switch_away_and_back(self, tab, query_url):
        """Shows another tab with its results, then `tab` again; gives where the
        log stood before the second click."""
        other = next(t for t in (1, 2, 3, 0) if t not in (tab, self.q.selected_tab()))
        before = len(self.q.log())
        self.q.click_tab(other)
        self.q.wait_log(page_url_line(other, results(other, query_url)), before)
        shown = len(self.q.log())
        self.q.click_tab(tab)
        return shown


# ---- the rig and the program's certificate checking ------------------------------------------------

class Certificates(unittest.TestCase):
    def test_the_test_sites_load_only_where_their_authority_is_trusted(self):
        # Untrusted first: a later program's tunnels cannot be taken for its own.
        for trusted in (False, True):
            with self.subTest(trusted=trusted):
                q = Quorvan(RIG)
                self.addCleanup(q.close)
                first = len(RIG.proxy_log())
                q.start(trust_test_sites=trusted)
                q.wait_log("navigation completed", timeout=30)
                if trusted:
                    q.wait_log(re.compile(r"page info: Home of www\.google\.com \| .*"))
                else:
                    # The handshake was tried through the proxy and given up.
                    wait_for(lambda: "proxy: closed www.google.com:443" in RIG.proxy_log()[first:], 30,
                             what="the tunnel to the home page to close")
                served = "sites: GET www.google.com /" in RIG.proxy_log()[first:]
                self.assertEqual(served, trusted, RIG.proxy_log()[first:])
                self.assertEqual(q.close(), 0)


# ---- searching and the engines' pages ------------------------------------------------------------

class Searching(ProgramTest):
    def test_search_on_the_selected_engine_by_enter_and_by_the_button(self):
        cases = [  # (tab selected first, how, query, as the address carries it)
            (0, "enter", "live pages", "live+pages"),
            (0, "button", "by the button", "by+the+button"),
            (2, "enter", "on bing", "on+bing"),
            (3, "button", "quantum & co", "quantum+%26+co"),
        ]
        for tab, how, query, query_url in cases:
            with self.subTest(tab=ENGINES[tab], how=how):
                if self.q.selected_tab() != tab:
                    self.q.click_tab(tab)
                    wait_for(lambda: self.q.selected_tab() == tab, what="the tab selected")
                before = len(self.q.log())
                self.q.search(query, by=how)
                self.q.wait_log('search "%s"' % query, before)
                self.q.wait_log(show_tab_line(tab, results(tab, query_url)), before)
                self.q.wait_log(page_url_line(tab, results(tab, query_url)), before)
                self.q.wait_log(results_info(query, ENGINE_HOSTS[tab], self.q.page_size()), before)
                self.q.wait_title(lambda t: t == BASE_TITLE + "  |  " + query, what="the query in the title")

    def test_every_tab_shows_the_query_on_its_engine(self):
        before = len(self.q.log())
        self.q.search("every tab")
        self.q.wait_log(results_info("every tab", ENGINE_HOSTS[0]), before)
        for tab in (1, 2, 3, 0):
            with self.subTest(engine=ENGINES[tab]):
                before = len(self.q.log())
                self.q.click_tab(tab)
                address = results(tab, "every+tab")
                self.q.wait_log(show_tab_line(tab, address), before)
                # The loading note names the engine until the page has loaded.
                self.q.wait_log(page_url_line(tab, address), before)
                self.q.wait_log(results_info("every tab", ENGINE_HOSTS[tab], self.q.page_size()), before)
                self.q.wait_title(lambda t: t == BASE_TITLE + "  |  every tab", what="the query in the title")
                self.assertEqual(self.q.selected_tab(), tab)
        # The summary comes from the page a little after its load event.
        times = rigmod.read_log_times(self.q.log_path)
        completed = [t for t, m in times if m == "navigation completed"]
        info = [t for t, m in times if m.startswith("page info: every tab - results on www.google.com")]
        self.assertTrue(completed and info)
        last_info = info[-1]
        completion = max(t for t in completed if t <= last_info)
        self.assertGreater(last_info - completion, 0.3)
        self.assertLess(last_info - completion, 3.0)


class Remembering(ProgramTest):
    def test_country_site_and_pushstate_are_remembered_another_site_is_not(self):
        self.q.search_and_load("remember me")
        self.q.wait_log(page_url_line(0, results(0, "remember+me")))
        country = "https://www.google.de/search?q=remember+me&page=2"
        pushed = "https://www.google.de/search?q=remember+me&pushed=1"

        before = len(self.q.log())
        self.q.click_row("country")
        self.q.wait_log(page_url_line(0, country), before)
        self.q.wait_log(results_info("remember me", "www.google.de"), before)
        before = len(self.q.log())
        self.q.click_row("push")
        self.q.wait_log(page_url_line(0, pushed), before)

        # Leaving the tab and coming back returns to the pushed address.
        before = self.switch_away_and_back(0, "remember+me")
        self.q.wait_log(show_tab_line(0, pushed), before)
        self.q.wait_log(page_url_line(0, pushed), before)
        self.q.wait_log(results_info("remember me", "www.google.de"), before)

        # Another site loads, and is not what the tab comes back to.
        before = len(self.q.log())
        self.q.click_row("other")
        self.q.wait_log(ARTICLE_INFO, before)
        before = self.switch_away_and_back(0, "remember+me")
        self.q.wait_log(show_tab_line(0, pushed), before)
        for line in self.q.log():
            self.assertFalse(line.startswith("page url (") and "example.org" in line, line)

    def test_clicks_on_the_engines_site_and_then_off_it_keep_the_page_clicked_to(self):
        # Both clicks are the user's: the second is not the first page going
        # on by itself, so the page the first led to stays the tab's. Also
        # when a frame of the page keeps loading itself, and so asks the
        # engine about its own loads between a click and the click's load.
        for query in ("clicked twice", "busy frame"):
            with self.subTest(query=query):
                query_url = query.replace(" ", "+")
                self.q.search_and_load(query)
                country = "https://www.google.de/search?q=%s&page=2" % query_url
                before = len(self.q.log())
                self.q.click_row("country")
                self.q.wait_log(page_url_line(0, country), before)
                self.q.wait_log(results_info(query, "www.google.de"), before)
                before = len(self.q.log())
                self.q.click_row("other")
                self.q.wait_log(ARTICLE_INFO, before)
                self.assertFalse(self.q.log_matches(re.compile(r"page url \(.*\) not kept: .*"), before))

                before = self.switch_away_and_back(0, query_url)
                self.q.wait_log(show_tab_line(0, country), before)
                self.q.wait_log(results_info(query, "www.google.de"), before)

    def test_look_alike_hosts_are_not_remembered(self):
        cases = [
            (0, "lookalike", "www.notgoogle.com"),
            (0, "continued", "google.com-account.example"),
            (0, "under", "www.google.com.evil.example"),
            (3, "arxivunder", "arxiv.org.evil.example"),
            (3, "arxivlonger", "arxiv.organic.example"),
        ]
        self.q.search_and_load("look alike")
        for tab, row, host in cases:
            with self.subTest(host=host):
                own = results(tab, "look+alike")
                before = self.switch_away_and_back(tab, "look+alike")
                self.q.wait_log(page_url_line(tab, own), before)
                self.q.wait_log(results_info("look alike", ENGINE_HOSTS[tab]), before)

                clicked = len(self.q.log())
                self.q.click_row(row)
                self.q.wait_log(results_info("lookalike", host), clicked)
                for line in self.q.log():
                    self.assertFalse(line.startswith("page url (") and host in line, line)

                before = self.switch_away_and_back(tab, "look+alike")
                self.q.wait_log(show_tab_line(tab, own), before)
                self.q.wait_log(page_url_line(tab, own), before)

    def test_click_through_pages_are_not_kept(self):
        # (tab, row, the result's "from", the click-through pages passed in order)
        cases = [
            (0, "forward", "script", ["/url?q="]),
            (1, "refresh", "refresh", ["/redirect?url="]),
            (2, "twice", "twice", ["/url?q=", "/redirect?url="]),
            (3, "forward", "script", ["/url?q="]),
        ]
        self.q.search_and_load("click through")
        for tab, row, origin, hops in cases:
            with self.subTest(engine=ENGINES[tab], by=origin):
                own = results(tab, "click+through")
                before = self.switch_away_and_back(tab, "click+through")
                self.q.wait_log(results_info("click through", ENGINE_HOSTS[tab]), before)

                before = len(self.q.log())
                self.q.click_row(row)
                self.q.wait_log(ARTICLE_INFO, before)
                result = "https://example.org/article.html?from=" + origin
                pages, following = [], result
                for hop in reversed(hops):
                    following = "https://%s%s%s" % (ENGINE_HOSTS[tab], hop, uri_component(following))
                    pages.insert(0, following)
                expected = []
                for i, page in enumerate(pages):
                    expected.append(page_url_line(tab, page))
                    expected.append("page url (%s) not kept: the page went on by itself to %s; back to %s" % (
                        ENGINES[tab], pages[i + 1] if i + 1 < len(pages) else result, own))
                self.assertEqual([l for l in self.q.log()[before:] if l.startswith("page url (")], expected)

                before = self.switch_away_and_back(tab, "click+through")
                self.q.wait_log(show_tab_line(tab, own), before)
                self.q.wait_log(results_info("click through", ENGINE_HOSTS[tab]), before)
                self.assertFalse(self.q.log_matches(ARTICLE_INFO, before))


def uri_component(text):
    """A text as a query's value, the way the fixture's links write it (encodeURIComponent)."""
    kept = "-_.!~*'()"
    return "".join(c if c.isalnum() and c.isascii() or c in kept else "".join("%%%02X" % b for b in c.encode())
                   for c in text)


# ---- new windows ------------------------------------------------------------------------------------

class NewWindows(ProgramTest):
    def test_pop_ups_open_in_the_page_area_and_no_window_appears(self):
        cases = [  # (row, mouse button, modifiers, the address that opens)
            ("blank", 1, (), "https://example.org/article.html?from=blank"),
            ("open", 1, (), "https://example.org/article.html?from=open"),
            ("other", 1, ("ctrl",), "https://example.org/article.html"),
            ("other", 2, (), "https://example.org/article.html"),
            ("blank", 2, (), "https://example.org/article.html?from=blank"),
        ]
        windows = self.q.top_windows()
        self.assertEqual(len(windows), 1, "one visible top-level window at start")
        for row, button, modifiers, address in cases:
            with self.subTest(row=row, button=button, modifiers=modifiers):
                self.q.search_and_load("new windows")
                before = len(self.q.log())
                self.q.click_row(row, button, modifiers)
                self.q.wait_log(ARTICLE_INFO, before)
                self.assertEqual(self.q.top_windows(), windows)
                frames = [a for a in self.q.app if a is not None and rigmod.role(a) == rigmod.pyatspi.ROLE_FRAME
                          and rigmod.has_state(a, rigmod.pyatspi.STATE_SHOWING)]
                self.assertEqual(len(frames), 1, "one frame on the accessibility bus")


# ---- the title's loading note ----------------------------------------------------------------------

class LoadingNote(ProgramTest):
    def test_the_note_stays_until_a_slow_page_has_loaded_and_leaves_after_a_refused_page(self):
        before = len(self.q.log())
        self.q.search("slowly")
        self.q.wait_title(lambda t: t == BASE_TITLE + "  |  slowly  -  loading Google...", 5,
                          what="the loading note")
        self.q.wait_log(results_info("slowly", ENGINE_HOSTS[0]), before)
        self.assertEqual(self.q.title(), BASE_TITLE + "  |  slowly")

        # A page that cannot load completes too, as a failure.
        before = len(self.q.log())
        self.q.click_row("refused")
        self.q.wait_log("navigation completed", before)
        self.assertNotIn("loading", self.q.title())
        self.assertTrue(any("CONNECT refused.example:443" in l or "refused.example:443 failed" in l
                            for l in self.q.rig.proxy_log()), "the refused host was asked for")


class RefusedEngine(ProgramTest):
    """Run on test sites where www.bing.com refuses connections."""

    @classmethod
    def setUpClass(cls):
        cls.rig = Rig(refuse=["www.bing.com"]).start()

    @classmethod
    def tearDownClass(cls):
        cls.rig.stop()

    def test_the_note_leaves_when_the_engines_host_refuses(self):
        self.q.search_and_load("refused")
        before = len(self.q.log())
        self.q.click_tab(2)
        self.q.wait_log(show_tab_line(2, results(2, "refused")), before)
        self.q.wait_log("navigation completed", before)
        self.q.wait_loaded()
        self.assertEqual(self.q.title(), BASE_TITLE + "  |  refused")
        for line in self.q.log():
            self.assertNotIn("page url (Bing)", line)


# ---- pages that push the program -------------------------------------------------------------------

# Memory may move by what the engine keeps for reuse, not by what a page sends.
MEMORY_ALLOWANCE_KIB = {"program": 16 * 1024, "tree": 64 * 1024}


class Pushing(ProgramTest):
    def memory(self):
        # Memory no other process maps: a page that leaks grows it, the machine's other programs do not.
        return {"program": rigmod.private_kib(self.q.process.pid, tree=False),
                "tree": rigmod.private_kib(self.q.process.pid)}

    def push_until_done(self, row, done, limit):
        """Clicks the row of a page that pushes the program and asks the program
        a question about four times a second until the page's summary matches
        `done`; gives the summary's count and the slowest answer."""
        before = len(self.q.log())
        self.q.click_row(row)
        slowest = 0.0
        deadline = time.monotonic() + limit
        while True:
            found = self.q.log_matches(done, before)
            if found:
                return int(done.fullmatch(found[-1]).group(1)), slowest
            slowest = max(slowest, self.q.answer_time())
            self.assertLess(time.monotonic(), deadline, "the page did not finish")
            time.sleep(0.25)  # the sampling rate of the answers, not a wait for the program

    def expect_flat(self, before):
        after = self.memory()
        print("\nmemory before %s, after %s (KiB of private memory)" % (before, after), file=sys.stderr)
        for part, allowance in MEMORY_ALLOWANCE_KIB.items():
            self.assertLess(after[part], before[part] + allowance, part)

    def show_results(self, tab, query):
        before = len(self.q.log())
        self.q.click_tab(tab)
        self.q.wait_log(results_info(query, ENGINE_HOSTS[tab]), before)

    def test_a_message_flood_leaves_the_window_answering_and_memory_flat(self):
        # Memory is compared on the same kind of page, before and after.
        self.q.search_and_load("flood")
        self.show_results(1, "flood")
        memory = self.memory()
        self.show_results(0, "flood")
        sent, slowest = self.push_until_done(
            "flood", re.compile(r"page info: Flood done on flood\.example: ([0-9]+) sent \| .*"), 90)
        print("\n%d messages, slowest answer %.3f s" % (sent, slowest), file=sys.stderr)
        # About a thousand a second reach the page script here (the engine spaces
        # the page's timer out); each one is a message to the program.
        self.assertGreater(sent, 5000)
        self.assertLess(slowest, 2.0)
        self.show_results(1, "flood")
        self.expect_flat(memory)

    def test_a_self_reloading_page_leaves_the_window_answering_and_memory_flat(self):
        # Memory is compared on the same kind of page, before and after.
        self.q.search_and_load("reload")
        self.show_results(1, "reload")
        memory = self.memory()
        self.show_results(0, "reload")
        before = len(self.q.log())
        loads, slowest = self.push_until_done(
            "reload", re.compile(r"page info: Reloading done on reload\.example: ([0-9]+) loads \| .*"),
            RELOAD_SECONDS + 60)
        print("\n%d loads, slowest answer %.3f s" % (loads, slowest), file=sys.stderr)
        self.assertLess(slowest, 2.0)
        self.assertGreater(loads, RELOAD_SECONDS)
        # Each load completed a navigation in the program.
        wait_for(lambda: self.q.log()[before:].count("navigation completed") >= loads, 10,
                 what="a completion for every load")
        self.show_results(1, "reload")
        self.expect_flat(memory)


# ---- the window -----------------------------------------------------------------------------------

class Resizing(ProgramTest):
    def test_resizing_the_window_resizes_the_page(self):
        self.q.search_and_load("resize")
        first = self.q.page_size()
        x, y, width, height = RIG.window_geometry(self.q.window)
        RIG.xdotool("windowsize", "--sync", self.q.window, width - 150, height - 100)
        second = wait_for(lambda: self.q.page_size() != first and self.q.page_size(), 10,
                          what="the page area to change size")
        self.assertEqual(second, (first[0] - 150, first[1] - 100))
        # A page loaded now lays itself out for the new size.
        before = len(self.q.log())
        self.q.search("resized")
        self.q.wait_log(results_info("resized", ENGINE_HOSTS[0], second), before)


# ---- drawing the page ------------------------------------------------------------------------------

class PageDrawing(unittest.TestCase):
    """The rig's virtual display (Xvfb) has no graphics device: its OpenGL is
    Mesa's software renderer, which the program names and takes for no device
    (on a machine with no render node at all it does not ask the display),
    so pages are drawn in software, not composited through that renderer; the
    engine's and Mesa's own settings are heeded and the log says which won;
    pages are shown either way, and WebGL still draws."""

    def test_the_page_is_drawn_as_the_machine_allows_and_webgl_still_draws(self):
        # Named where the machine has a render node (the display is asked), or none at all.
        software_renderer = re.compile(r"page drawing: in software \((the graphics renderer, "
                                       r"(llvmpipe|softpipe).*, draws on the processor|"
                                       r"no graphics device to render on)\)")
        cases = (
            ("the machine as it is", {}, software_renderer),
            ("Mesa told to render in software", {"LIBGL_ALWAYS_SOFTWARE": "true"},
             "page drawing: in software (LIBGL_ALWAYS_SOFTWARE is set)"),
            ("Mesa told not to", {"LIBGL_ALWAYS_SOFTWARE": "0"}, software_renderer),
            ("the engine told to composite", {"WEBKIT_FORCE_COMPOSITING_MODE": "1"},
             "page drawing: composited (WEBKIT_FORCE_COMPOSITING_MODE is set)"),
            ("the engine told not to", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}, software_renderer),
        )
        for name, environment, expected in cases:
            with self.subTest(name):
                q = Quorvan(RIG)
                self.addCleanup(q.close)
                q.start(environment=environment)
                q.wait_log("navigation completed", timeout=30)
                q.wait_loaded()
                drawing = [l for l in q.log() if l.startswith("page drawing: ")]
                self.assertEqual(len(drawing), 1, drawing)
                if isinstance(expected, str):
                    self.assertEqual(drawing[0], expected)
                else:
                    self.assertRegex(drawing[0], expected)
                before = len(q.log())
                q.search("drawn with webgl")
                q.wait_log(re.compile(r"page info: WebGL: .*"), before)
                self.assertTrue(q.log_matches(re.compile(r"page info: WebGL: drew green \| .*"), before),
                                q.log()[before:])
                self.assertEqual(q.close(), 0)


# ---- input into the page -----------------------------------------------------------------------------

class PageInput(ProgramTest):
    def test_typed_keys_and_the_wheel_reach_the_page(self):
        self.q.search_and_load("keys")
        own = results(0, "keys")
        before = len(self.q.log())
        self.q.click_row("typed")
        # The text field itself has the focus, and then the typed text, before Enter.
        wait_for(lambda: rigmod.has_state(self.q.page_field("Typed text"), rigmod.pyatspi.STATE_FOCUSED),
                 what="the focus in the page's text field")
        RIG.type("\u00e9 a")
        wait_for(lambda: self.q.page_field_text("Typed text") == "\u00e9 a", what="the text in the page's field")
        RIG.key("Return")
        self.q.wait_log(page_url_line(0, own + "#typed=%C3%A9%20a"), before)

        before = len(self.q.log())
        x, y, width, height = self.q.page_box()
        RIG.xdotool("mousemove", x + width // 2, y + height // 2, "click", 5)
        self.q.wait_log(page_url_line(0, own + "#scrolled"), before)


# ---- the keys ---------------------------------------------------------------------------------------

class Keys(ProgramTest):
    # A key acts at once: a short deadline keeps a run where keys do nothing short.
    REACTION = 3

    def focus_place(self, place):
        """Puts the keyboard focus in `place` the way a user would."""
        if place == "page":
            self.q.click_row("typed")
        else:
            self.q.click_accessible(self.q.entry)
            self.q.wait_focus("entry")
            for _ in range(["entry", "button", "tabs"].index(place)):
                RIG.key("Tab")
        self.q.wait_focus(place, self.REACTION)

    def test_tab_and_shift_tab_go_entry_button_tabs_page(self):
        self.q.search_and_load("tabbing")
        order = ["entry", "button", "tabs", "page"]
        self.focus_place("entry")
        for place in order[1:]:
            RIG.key("Tab")
            self.q.wait_focus(place, self.REACTION)
        for place in reversed(order[:-1]):
            RIG.key("shift+Tab")
            self.q.wait_focus(place, self.REACTION)
        # The page is entered on its first element going forward and its last
        # going back: one Tab the other way leaves it again.
        for there, back, before in (("Tab", "shift+Tab", "tabs"), ("shift+Tab", "Tab", "entry")):
            with self.subTest(enter=there):
                self.focus_place("tabs" if there == "Tab" else "entry")
                RIG.key(there)
                self.q.wait_focus("page", self.REACTION)
                RIG.key(back)
                self.q.wait_focus(before, self.REACTION)

    def test_tab_leaves_a_page_whose_last_element_is_in_a_frame(self):
        self.q.search_and_load("ending in a frame")

        def focused_link(name):
            return lambda: rigmod.find(self.q.document(), lambda a: rigmod.role(a) == rigmod.pyatspi.ROLE_LINK
                                       and a.name == name and rigmod.has_state(a, rigmod.pyatspi.STATE_FOCUSED))
        self.focus_place("tabs")
        for key, link in (("Tab", "The first link"), ("Tab", "The link in the frame")):
            RIG.key(key)
            wait_for(focused_link(link), self.REACTION, what="the focus on %r" % link)
        RIG.key("Tab")
        self.q.wait_focus("entry", self.REACTION)
        # Once: the next Tab goes on from the search box to the button.
        RIG.key("Tab")
        self.q.wait_focus("button", self.REACTION)

    def test_keys_switch_engines(self):
        self.q.search_and_load("switch")
        cases = [  # (key, selected before, selected after)
            ("ctrl+Tab", 0, 1), ("ctrl+Tab", 3, 0),
            ("ctrl+shift+Tab", 1, 0), ("ctrl+shift+Tab", 0, 3),
            ("ctrl+Next", 2, 3), ("ctrl+Next", 3, 0),
            ("ctrl+Prior", 3, 2), ("ctrl+Prior", 0, 3),
            ("ctrl+1", 2, 0), ("ctrl+2", 0, 1), ("ctrl+3", 0, 2), ("ctrl+4", 1, 3),
        ]
        for place in ("entry", "page"):
            for key, start, end in cases:
                with self.subTest(key=key, start=ENGINES[start], place=place):
                    if self.q.selected_tab() != start:
                        before = len(self.q.log())
                        self.q.click_tab(start)
                        self.q.wait_log(results_info("switch", ENGINE_HOSTS[start]), before)
                    self.focus_place(place)
                    before = len(self.q.log())
                    RIG.key(key)
                    self.q.wait_log(show_tab_line(end, results(end, "switch")), before, self.REACTION)
                    self.q.wait_title(lambda t: t.startswith(BASE_TITLE + "  |  switch"), what="the title")
                    wait_for(lambda: self.q.selected_tab() == end, 5, what="the tab selected")
                    self.q.wait_log(results_info("switch", ENGINE_HOSTS[end]), before)
                    shown = [l for l in self.q.log()[before:] if l.startswith("show tab ")]
                    self.assertEqual(len(shown), 1, shown)

    def test_keys_put_the_focus_in_the_entry_with_its_text_selected(self):
        self.q.search_and_load("focus keys")
        text = "focus keys"
        for place in ("entry", "button", "tabs", "page"):
            for key in ("ctrl+l", "alt+d", "ctrl+e", "ctrl+k", "F6"):
                with self.subTest(key=key, place=place):
                    self.focus_place(place)
                    if place == "entry":
                        RIG.key("End")  # nothing selected
                        wait_for(lambda: self.q.entry_selection() in (None, (len(text), len(text))), 5,
                                 what="the selection gone")
                    RIG.key(key)
                    self.q.wait_focus("entry", self.REACTION)
                    wait_for(lambda: self.q.entry_selection() == (0, len(text)), self.REACTION,
                             what="the whole text selected")
                    self.assertEqual(self.q.entry_text(), text)
                    self.assertEqual(self.q.selected_tab(), 0)


# ---- the keys on other keyboard layouts ------------------------------------------------------------

# X key codes of a PC keyboard: what the keys are, whatever the layout types on them.
KEY_CODES = {"1": 10, "2": 11, "3": 12, "4": 13, "Tab": 23, "E": 26, "D": 40, "K": 45, "L": 46,
             "F6": 72, "Prior": 112, "Next": 117}


def by_code(chord):
    """"ctrl+L" as key codes: "ctrl+46"."""
    *mods, key = chord.split("+")
    return "+".join(mods + [str(KEY_CODES[key])])


class LayoutKeys(ProgramTest):
    """Every key of the program's keys table pressed by its key code, on a
    layout that types other characters there, from the search box, the tab
    strip and the page. Each subclass is one layout."""

    LAYOUT = None
    REACTION = Keys.REACTION
    FOCUS_KEYS = ["ctrl+L", "alt+D", "ctrl+E", "ctrl+K", "F6"]
    # A round from Google and back: (key, the engine selected after it).
    SWITCH_KEYS = [("ctrl+2", 1), ("ctrl+3", 2), ("ctrl+4", 3), ("ctrl+1", 0), ("ctrl+Tab", 1),
                   ("ctrl+shift+Tab", 0), ("ctrl+Next", 1), ("ctrl+Prior", 0)]

    def setUp(self):
        if self.LAYOUT is None:
            self.skipTest("a layout's own class runs these")
        super().setUp()
        self.q.search_and_load("layout keys")
        RIG.set_layout(self.LAYOUT)
        self.addCleanup(RIG.set_layout, "us")

    focus_place = Keys.focus_place

    def test_every_key_from_the_entry_the_tab_strip_and_the_page(self):
        text = "layout keys"
        for place in ("entry", "tabs", "page"):
            for key in self.FOCUS_KEYS:
                with self.subTest(key=key, place=place):
                    self.focus_place(place)
                    if place == "entry":
                        RIG.key_codes("115")  # End: nothing selected
                        wait_for(lambda: self.q.entry_selection() in (None, (len(text), len(text))), 5,
                                 what="the selection gone")
                    RIG.key_codes(by_code(key))
                    self.q.wait_focus("entry", self.REACTION)
                    wait_for(lambda: self.q.entry_selection() == (0, len(text)), self.REACTION,
                             what="the whole text selected")
                    self.assertEqual(self.q.entry_text(), text)
            for key, end in self.SWITCH_KEYS:
                with self.subTest(key=key, place=place):
                    self.focus_place(place)
                    before = len(self.q.log())
                    RIG.key_codes(by_code(key))
                    self.q.wait_log(show_tab_line(end, results(end, "layout+keys")), before, self.REACTION)
                    wait_for(lambda: self.q.selected_tab() == end, 5, what="the tab selected")
                    self.q.wait_log(results_info("layout keys", ENGINE_HOSTS[end]), before)


class KeysRussian(LayoutKeys):
    """Russian alone: no Latin layout, the keys read by their place."""
    LAYOUT = "ru"


class KeysRussianBesideEnglish(LayoutKeys):
    """Russian active, with a US layout second: the keys read in the Latin layout."""
    LAYOUT = "ru,us"


class KeysFrench(LayoutKeys):
    """AZERTY: the number row types &, é, " and ' unshifted."""
    LAYOUT = "fr"


class KeysGerman(LayoutKeys):
    """QWERTZ: the letters it types count."""
    LAYOUT = "de"


# ---- the search box with an input method ------------------------------------------------------------

class EntryInput(ProgramTest):
    def searches(self, query, after=0):
        return self.q.log()[after:].count('search "%s"' % query)

    def test_enter_that_confirms_a_composition_does_not_search(self):
        self.q.click_accessible(self.q.entry)
        self.q.wait_focus("entry")
        RIG.key("ctrl+a")
        RIG.type("caf")
        wait_for(lambda: self.q.entry_text() == "caf", 5, what="the text typed")
        before = len(self.q.log())
        # GTK's own input method: Ctrl+Shift+U, the character's code, Enter.
        RIG.key("ctrl+shift+u")
        RIG.type("e9")
        RIG.key("Return")
        wait_for(lambda: self.q.entry_text() == "caf\u00e9", 5, what="the composed character in the entry")
        RIG.key("Return")
        self.q.wait_log('search "caf\u00e9"', before)
        self.assertEqual([l for l in self.q.log()[before:] if l.startswith("search ")], ['search "caf\u00e9"'])

    def test_held_enter_searches_once_and_no_enter_is_lost(self):
        self.q.click_accessible(self.q.entry)
        self.q.wait_focus("entry")
        RIG.key("ctrl+a")
        RIG.type("held")
        wait_for(lambda: self.q.entry_text() == "held", 5, what="the text typed")
        before = len(self.q.log())
        RIG.xdotool("keydown", "Return")
        self.q.wait_log('search "held"', before)
        # Held past the time within which the same search is not repeated
        # anyway: the user's hold, not a wait for the program.
        held_since = time.monotonic()
        wait_for(lambda: time.monotonic() - held_since > 1.5, 5, what="the key held")
        RIG.xdotool("keydown", "Return", "keydown", "Return")  # the key's repeats
        # Released with the focus in the page: the next Enter in the entry searches.
        self.q.click_row("typed")
        self.q.wait_focus("page")
        RIG.xdotool("keyup", "Return")
        self.q.search("again")
        self.q.wait_log('search "again"', before)
        self.assertEqual(self.searches("held", before), 1)


# ---- the program's files ---------------------------------------------------------------------------

def modes_under(folder):
    """{path: mode} of every file and folder below `folder`."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            try:
                found[path] = os.lstat(path).st_mode
            except OSError:
                pass  # gone meanwhile
    return found


class PrivateFiles(unittest.TestCase):
    """The program's folders and files are its user's alone; site data lasts
    between runs, and a data folder that cannot be written leaves the program
    running with site data in memory."""

    def start(self, home):
        q = Quorvan(RIG)
        self.addCleanup(q.close)
        q.start(home=home)
        return q

    def test_the_folders_the_log_and_the_sites_data_are_the_users_alone(self):
        home = RIG.new_home()
        data = os.path.join(home, "state", "Belmoth", "Quorvan3")
        cache = os.path.join(home, "cache", "Belmoth", "Quorvan3")
        # A folder and a log left by an older run, readable by everyone.
        os.makedirs(data)
        os.chmod(data, 0o755)
        log = os.path.join(data, "quorvan.log")
        with open(log, "w"):
            pass
        os.chmod(log, 0o644)
        q = self.start(home)
        q.wait_log("navigation completed", timeout=30)
        q.search_and_load("private files")
        self.assertEqual(os.stat(data).st_mode & 0o777, 0o700, data)
        self.assertEqual(os.stat(log).st_mode & 0o777, 0o600, log)
        for folder in (os.path.dirname(cache), cache):
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700, folder)
        # The engine's cache is in the cache folder, not among the data.
        wait_for(lambda: any(os.path.isfile(p) for p in modes_under(cache)), 20, what="the cache's records")
        self.assertFalse([p for p in modes_under(data) if "Cache" in os.path.basename(p)])
        # What the engine writes inside has the user's umask: the folders keep
        # it the user's alone, even from a user who knows its names.
        for folder in (data, cache):
            reachable = [p for p in modes_under(folder) if subprocess.run(
                ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "test", "-r", p]).returncode == 0]
            self.assertEqual(reachable, [], "files that others may read")

    def test_cookies_set_on_a_test_site_are_seen_after_a_restart(self):
        home = RIG.new_home()
        q = self.start(home)
        q.wait_log("navigation completed", timeout=30)
        q.wait_loaded()
        q.search_and_load("cookie kept")
        self.assertEqual(q.close(), 0)
        mark = len(RIG.proxy_log())
        self.start(home)
        wait_for(lambda: "sites: cookie www.google.com quorvan=kept" in RIG.proxy_log()[mark:], 30,
                 what="the home page asked for with the cookie")

    def test_an_unwritable_data_folder_keeps_site_data_in_memory_and_says_so_once(self):
        home = RIG.new_home()
        # The state folder is a file: nothing can be made in it, not even by root.
        state = os.path.join(home, "state")
        os.rmdir(state)
        with open(state, "w"):
            pass
        q = self.start(home)

        def stderr_lines():
            with open(q.stderr_path) as f:
                return [m.group(5) for m in map(rigmod.LOG_LINE.match, f.read().splitlines()) if m]
        wait_for(lambda: "navigation completed" in stderr_lines(), 30, what="the log on standard error")
        self.assertTrue(any(l.startswith("data folder cannot be written (") for l in stderr_lines()),
                        stderr_lines())
        self.assertIn("embed: starting browser (data folder none, site data in memory only)", stderr_lines())

        def alerts():
            return [a for a in rigmod.descendants(q.app) if rigmod.role(a) == rigmod.pyatspi.ROLE_ALERT
                    and rigmod.has_state(a, rigmod.pyatspi.STATE_SHOWING)]
        wait_for(alerts, 20, what="the message about the data folder")
        texts = [a.name for a in rigmod.descendants(alerts()[0]) if rigmod.role(a) == rigmod.pyatspi.ROLE_LABEL]
        self.assertTrue(any("cannot write to its data folder" in t for t in texts), texts)
        self.assertTrue(any(state in t for t in texts), texts)

        # The program works on, and says it once.
        q.search("in memory")
        wait_for(lambda: any(results_info("in memory", ENGINE_HOSTS[0]).fullmatch(l) for l in stderr_lines()),
                 what="the results page")
        self.assertEqual(len(alerts()), 1)
        self.assertFalse(os.path.exists(os.path.join(home, "state", "Belmoth")))
        # "View log file" says why there is no file to show.
        view = rigmod.find(q.app, lambda a: rigmod.role(a) == rigmod.pyatspi.ROLE_MENU_ITEM
                           and a.name.replace("_", "") == "View log file")
        view.queryAction().doAction(0)
        wait_for(lambda: any(l.startswith("view log file: the text editor could not be started: the log could "
                                          "not be written") for l in stderr_lines()), what="the log's answer")


# ---- quitting -------------------------------------------------------------------------------------

class Quitting(ProgramTest):
    # Longer than the program gives a page to answer before it quits anyway.
    PAGE_ANSWER = 8

    def ask_to_quit(self):
        """File > Exit on a page that asks: the question, over the main window."""
        self.q.choose_exit()
        question = wait_for(self.q.leave_question, 15, what="the question whether to leave the page")
        dialogs = [w for w in self.q.top_windows() if w != self.q.window]
        self.assertEqual([self.q.transient_for(w) for w in dialogs], [self.q.window],
                         "one dialog, owned by the main window")
        return question

    def type_into_the_page(self):
        """The page that asks before it is left, used: the engine lets a page
        ask only once the user has used it."""
        self.q.search_and_load("asks before leaving")
        field = wait_for(lambda: self.q.page_field("notes"), what="the page's field")
        self.q.click_accessible(field)
        wait_for(lambda: rigmod.has_state(self.q.page_field("notes"), rigmod.pyatspi.STATE_FOCUSED),
                 what="the focus in the page's field")
        RIG.type("draft")
        wait_for(lambda: self.q.page_field_text("notes") == "draft", what="the text in the page's field")

    def test_a_page_that_asks_before_it_is_left_is_asked_stay_keeps_the_program_leave_quits(self):
        self.type_into_the_page()

        self.ask_to_quit()
        self.q.click_accessible(wait_for(lambda: self.q.leave_button("Stay"), 5, what="the Stay button"))
        wait_for(lambda: self.q.leave_question() is None, 10, what="the question to go")
        with self.assertRaises(rigmod.Timeout):
            wait_for(lambda: self.q.process.poll() is not None, self.PAGE_ANSWER, what="the program to end")
        self.assertEqual(self.q.page_field_text("notes"), "draft", "the page as it was")

        self.ask_to_quit()
        self.q.click_accessible(wait_for(lambda: self.q.leave_button("Leave"), 5, what="the Leave button"))
        self.assertEqual(self.q.process.wait(15), 0, "the program's exit code")

    def test_leaving_the_page_by_a_search_asks_and_the_program_goes_on(self):
        self.type_into_the_page()
        before = len(self.q.log())
        self.q.search("after leaving")
        wait_for(self.q.leave_question, 15, what="the question whether to leave the page")
        self.q.click_accessible(wait_for(lambda: self.q.leave_button("Leave"), 5, what="the Leave button"))
        self.q.wait_log(results_info("after leaving", ENGINE_HOSTS[0]), before)
        with self.assertRaises(rigmod.Timeout):
            wait_for(lambda: self.q.process.poll() is not None, self.PAGE_ANSWER, what="the program to end")

    def test_a_page_that_never_answers_does_not_keep_the_program_running(self):
        self.q.search_and_load("asks before leaving")
        hang = wait_for(lambda: rigmod.find(self.q.document(), lambda a: rigmod.role(a) == rigmod.pyatspi.ROLE_PUSH_BUTTON
                                            and a.name == "Hang"), what="the page's Hang button")
        self.q.click_accessible(hang)
        # Right after: the page's script is busy before the page is asked to close.
        self.q.choose_exit()
        self.assertEqual(self.q.process.wait(20), 0, "the program's exit code")


# ---- assistive technology ---------------------------------------------------------------------------

class Accessibility(ProgramTest):
    def test_the_entry_is_labelled_the_tabs_are_a_tab_list_and_the_page_is_a_titled_document(self):
        # The program starts with the focus in the entry, once its window has the keyboard.
        self.q.focus_window()
        self.q.wait_focus("entry")
        relations = {r.getRelationType(): [r.getTarget(i) for i in range(r.getNTargets())]
                     for r in self.q.entry.getRelationSet()}
        labels = relations.get(rigmod.pyatspi.RELATION_LABELLED_BY, [])
        self.assertEqual([(rigmod.role(a), a.name) for a in labels], [(rigmod.pyatspi.ROLE_LABEL, "Search:")])
        self.assertEqual(self.q.entry.name, "Search:")
        self.assertEqual(self.q.button.name, "Search")

        self.assertEqual([t.name for t in self.q.tabs()], ENGINES)
        self.assertEqual(self.q.selected_tab(), 0)

        self.q.search_and_load("read aloud")
        wait_for(lambda: self.q.document().name == "read aloud - results on www.google.com", 10,
                 what="the page's title on its document")

        # The label's mnemonic takes the focus to the entry from anywhere in the window.
        self.q.click_accessible(self.q.tabs()[0])
        self.q.wait_focus("tabs")
        RIG.key("alt+s")
        self.q.wait_focus("entry")


if __name__ == "__main__":
    unittest.main(verbosity=2)
