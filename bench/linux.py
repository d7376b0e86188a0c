"""The Linux program beside the engine's own minimal browser (MiniBrowser), on
the end-to-end rig (tests/linux/rig.py: the local HTTPS test sites behind the
proxy, a virtual display). Per round, each program is started on a home of
its own and measured the same way:

  start    from starting the process to its first page loaded
  search   from Enter to the results page loaded (the program: Enter in its
           entry; MiniBrowser: Enter in its address bar with the same address)
  memory   proportional set size after those loads, summed over the program
           and its web processes (shared pages counted once)

"Loaded": MiniBrowser's title becomes the page's title; the program's title
loses its loading note. Both titles are read the same way (xdotool), so the
reading's own cost is the same on both sides. Prints each figure's median and
the ratios program / MiniBrowser (targets: each at most 1.10); a target
missed is printed as NOT MET, as bench/run.sh prints its own.

  bench/linux.py [rounds]   (run as root inside dbus-run-session: bench/linux.sh)
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "linux"))

import pyatspi  # noqa: E402

import rig as rigmod  # noqa: E402
from quorvan import EXE  # noqa: E402
from rig import BASE_TITLE, MINIBROWSER, Rig, wait_for  # noqa: E402

TARGET = 1.10
POLL = 0.005
HOME = "https://www.google.com/"
HOME_TITLE = "Home of www.google.com"


def results_address(query):
    return "https://www.google.com/search?q=" + query


def results_title(query):
    return "%s - results on www.google.com" % query


def window_named(rig, pid, predicate):
    for w in rig.windows_of(pid, visible=False):
        if predicate(rig.window_name(w)):
            return w
    return None


def timed(rig, pid, predicate, timeout=60):
    """Seconds until one of `pid`'s windows has a title for which `predicate`
    holds, and that window."""
    start = time.monotonic()
    window = wait_for(lambda: window_named(rig, pid, predicate), timeout, POLL, what="the title")
    return time.monotonic() - start, window


def text_field(pid):
    app = wait_for(lambda: rigmod.application_of(pid), 20, what="the program on the accessibility bus")
    return wait_for(lambda: rigmod.find(app, lambda a: rigmod.role(a) == pyatspi.ROLE_TEXT and
                                        rigmod.has_state(a, pyatspi.STATE_SHOWING)), 20, what="a text field")


def click_into(rig, accessible):
    x, y, w, h = rigmod.extents(accessible)
    rig.click(x + w // 2, y + h // 2)
    wait_for(lambda: rigmod.has_state(accessible, pyatspi.STATE_FOCUSED), 10, what="the field's focus")


def run_program(rig, round_number):
    query = "bench%d" % round_number
    process = rig.launch([EXE])
    start = time.monotonic()
    log = os.path.join(process.home, "state", "Belmoth", "Quorvan3", "quorvan.log")
    try:
        # The window may bear the bare title before its first load starts: the
        # load has completed once the log says so and the title has no note.
        wait_for(lambda: window_named(rig, process.pid, lambda t: t == BASE_TITLE) and
                 "navigation completed" in rigmod.read_log(log), 60, POLL, what="the first page loaded")
        started = time.monotonic() - start
        entry = text_field(process.pid)
        click_into(rig, entry)
        rig.type(query)
        wait_for(lambda: entry.queryText().getText(0, -1) == query, 10, what="the query typed")
        rig.key("Return")
        searched, _ = timed(rig, process.pid, lambda t: t == BASE_TITLE + "  |  " + query)
        memory = rigmod.pss_kib(process.pid)
        return started, searched, memory
    finally:
        process.kill()
        process.wait(10)


def run_minibrowser(rig, round_number):
    query = "bench%d" % round_number
    process = rig.launch([MINIBROWSER, HOME])
    start = time.monotonic()
    try:
        wait_for(lambda: window_named(rig, process.pid, lambda t: t == HOME_TITLE), 60, POLL,
                 what="the first page loaded")
        started = time.monotonic() - start
        address = text_field(process.pid)
        click_into(rig, address)
        rig.key("ctrl+a")
        rig.type(results_address(query))
        wait_for(lambda: address.queryText().getText(0, -1) == results_address(query), 10, what="the address typed")
        rig.key("Return")
        searched, _ = timed(rig, process.pid, lambda t: t == results_title(query))
        memory = rigmod.pss_kib(process.pid)
        return started, searched, memory
    finally:
        process.kill()
        process.wait(10)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    if not os.access(EXE, os.X_OK):
        sys.exit("no program at %s (cmake --preset linux && cmake --build --preset linux)" % EXE)
    rig = Rig().start()
    figures = {"quorvan3": [], "MiniBrowser": []}
    try:
        for n in range(rounds):
            # Alternating, so a slow spell of the machine falls on both.
            for name, run in (("quorvan3", run_program), ("MiniBrowser", run_minibrowser)):
                started, searched, memory = run(rig, n)
                figures[name].append((started, searched, memory))
                print("round %d %-11s start %6.0f ms  search %6.0f ms  memory %7.1f MiB" % (
                    n + 1, name, started * 1000, searched * 1000, memory / 1024), flush=True)
    finally:
        rig.stop()

    def median(name, i):
        return statistics.median(f[i] for f in figures[name])

    print()
    print("%-12s %12s %12s %12s" % ("median", "start (ms)", "search (ms)", "memory (MiB)"))
    for name in figures:
        print("%-12s %12.0f %12.0f %12.1f" % (name, median(name, 0) * 1000, median(name, 1) * 1000,
                                               median(name, 2) / 1024))
    for i, what in enumerate(("start", "search", "memory")):
        ratio = median("quorvan3", i) / median("MiniBrowser", i)
        print("%-12s %5.2f (target: at most %.2f) %s" % ("ratio " + what, ratio, TARGET,
                                                       "met" if ratio <= TARGET else "NOT MET"))


if __name__ == "__main__":
    main()
