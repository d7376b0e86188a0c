"""The Linux program beside the engine's own minimal browser (MiniBrowser), on
the end-to-end rig (tests/linux/rig.py: the local HTTPS test sites behind the
proxy, a virtual display). Per round, each program is started on a home of
its own and measured the same way:

  start    from starting the process to its first page loaded
  search   from Enter to the results page loaded (the program: Enter in its
           entry; MiniBrowser: Enter in its address bar with the same address)
  memory   proportional set size after those loads, summed over the program
           and its web processes (shared pages counted once)

"Loaded" is the same event on both sides: the page's window load event (the
page and its frame loaded), which the test pages report to the test sites
(the rig's beacon) with the page's own clock; each figure runs from the
bench's clock reading just before the start or the Enter key to that time. So
neither program's own notion of loaded (a title, a note leaving it) counts,
nor the polling that reads it.

The two programs take turns within each round, the first of them changing
from round to round, so a slow spell of the machine and the order fall on
both. Prints each figure's median and, for each ratio program / MiniBrowser,
the ratio of the medians, the 25th to 75th percentiles of the rounds' own
ratios, and a 95 % interval from resampling whole rounds (bench/spread.py).
Targets: search at most 1.10, start at most 1.00, memory at most 1.05; a
target is "met" only when the whole interval is under it, "NOT MET" when the
whole interval is over it, and undecided otherwise.

Each round also says whether the search opened a new connection to the
results' site ("new connection"), counted from the proxy's log, for both
programs: such a search pays for a TLS handshake, and the two programs keep
their connections for reasons other than the search (MiniBrowser asks for the
site's icon after each page, which opens one when the last was closed), so a
difference there is told apart from a difference in the search itself.

For the program, the search is also cut into steps by its own log: from the
Enter key to the search's log line (the key's way through the toolkit and
the entry's handler), from there to the load's end as the engine reports it
("navigation completed"), and from there to the page's load event.

Each program draws as it would for a user of this machine: the program says
in its log how ("page drawing": in software where there is no graphics
device, as on this rig), which the bench prints; MiniBrowser takes the
engine's default (composited, here through Mesa's software renderer).
WEBKIT_DISABLE_COMPOSITING_MODE=1 in the environment has both draw in software.

The program's web process always runs in the engine's sandbox (bubblewrap);
MiniBrowser's does as Debian ships it only with WEBKIT_FORCE_SANDBOX=1 in the
environment, which bench/linux.sh sets unless told otherwise
(WEBKIT_FORCE_SANDBOX=0), so the ratios compare the two sandboxed.

  bench/linux.py [rounds]   (run as root inside dbus-run-session: bench/linux.sh)
"""

import datetime
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "linux"))

import pyatspi  # noqa: E402

import rig as rigmod  # noqa: E402
import spread  # noqa: E402
from quorvan import EXE  # noqa: E402
from rig import BASE_TITLE, MINIBROWSER, Rig, wait_for  # noqa: E402

TARGETS = {"start": 1.00, "search": 1.10, "memory": 1.05}
POLL = 0.005
HOME = "https://www.google.com/"
HOME_TITLE = "Home of www.google.com"


def results_address(query):
    return "https://www.google.com/search?q=" + query


def results_title(query):
    return "%s - results on www.google.com" % query


def loaded(rig, mark, page, since, timeout=60):
    """Seconds from `since` (time.time()) to the load event of `page` on
    www.google.com, as the page reported it after the sites' log `mark`."""
    def reported():
        return next((t for host, name, t in rig.loads_since(mark) if host == "www.google.com" and name == page), None)
    return wait_for(reported, timeout, POLL, what="the %s page's load event" % page) - since


def opened_connection(rig, mark):
    """Whether the proxy opened a tunnel to the results' site after the sites' log `mark`."""
    return "proxy: tunnel www.google.com:443" in rig.lines_since(mark)


def window_named(rig, pid, predicate):
    for w in rig.windows_of(pid, visible=False):
        if predicate(rig.window_name(w)):
            return w
    return None


def shows(rig, pid, title):
    """Waits (untimed) until one of `pid`'s windows bears `title`: the page measured is the one shown."""
    wait_for(lambda: window_named(rig, pid, lambda t: t == title), 20, what="the title " + title)


def text_field(pid):
    app = wait_for(lambda: rigmod.application_of(pid), 20, what="the program on the accessibility bus")
    return wait_for(lambda: rigmod.find(app, lambda a: rigmod.role(a) == pyatspi.ROLE_TEXT and
                                        rigmod.has_state(a, pyatspi.STATE_SHOWING)), 20, what="a text field")


def click_into(rig, accessible):
    x, y, w, h = rigmod.extents(accessible)
    rig.click(x + w // 2, y + h // 2)
    wait_for(lambda: rigmod.has_state(accessible, pyatspi.STATE_FOCUSED), 10, what="the field's focus")


def seconds_since_midnight(t):
    """`t` (time.time()) on the log's clock: local time, seconds since midnight."""
    moment = datetime.datetime.fromtimestamp(t)
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


def search_steps(log_path, enter, query, load_event):
    """The program's search cut at its log lines: Enter to the search's line,
    that line to the load's end, the load's end to the page's load event (s)."""
    at_enter = seconds_since_midnight(enter)

    def lines_of_the_search():
        lines = [(t, m) for t, m in rigmod.parse_log(log_path)[0] if t >= at_enter - 0.002]
        return lines if any(m == "navigation completed" for _, m in lines) else None

    lines = wait_for(lines_of_the_search, 10, what="the search's lines in the log")
    searched = next(t for t, m in lines if m.startswith("search ") and query in m)
    completed = next(t for t, m in lines if m == "navigation completed" and t >= searched)
    return searched - at_enter, completed - searched, seconds_since_midnight(enter + load_event) - completed


# The program's "page drawing" lines, as its logs gave them.
DRAWING = set()


def run_program(rig, round_number):
    query = "bench%d" % round_number
    mark = rig.log_mark()
    start = time.time()
    process = rig.launch([EXE])
    try:
        started = loaded(rig, mark, "home", start)
        shows(rig, process.pid, BASE_TITLE)
        entry = text_field(process.pid)
        click_into(rig, entry)
        rig.type(query)
        wait_for(lambda: entry.queryText().getText(0, -1) == query, 10, what="the query typed")
        mark = rig.log_mark()
        enter = time.time()
        rig.key("Return")
        searched = loaded(rig, mark, "results", enter)
        connected = opened_connection(rig, mark)
        shows(rig, process.pid, BASE_TITLE + "  |  " + query)
        memory = rigmod.pss_kib(process.pid)
        log_path = os.path.join(process.home, "state", "Belmoth", "Quorvan3", "quorvan.log")
        steps = search_steps(log_path, enter, query, searched)
        DRAWING.update(m for _, m in rigmod.parse_log(log_path)[0] if m.startswith("page drawing: "))
        return started, searched, memory, connected, steps
    finally:
        process.kill()
        process.wait(10)


def run_minibrowser(rig, round_number):
    query = "bench%d" % round_number
    mark = rig.log_mark()
    start = time.time()
    process = rig.launch([MINIBROWSER, HOME])
    try:
        started = loaded(rig, mark, "home", start)
        shows(rig, process.pid, HOME_TITLE)
        address = text_field(process.pid)
        click_into(rig, address)
        rig.key("ctrl+a")
        rig.type(results_address(query))
        wait_for(lambda: address.queryText().getText(0, -1) == results_address(query), 10, what="the address typed")
        mark = rig.log_mark()
        enter = time.time()
        rig.key("Return")
        searched = loaded(rig, mark, "results", enter)
        connected = opened_connection(rig, mark)
        shows(rig, process.pid, results_title(query))
        memory = rigmod.pss_kib(process.pid)
        return started, searched, memory, connected, None
    finally:
        process.kill()
        process.wait(10)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    if rounds < 2:
        sys.exit("the spread needs two rounds or more")
    if not os.access(EXE, os.X_OK):
        sys.exit("no program at %s (cmake --preset linux && cmake --build --preset linux)" % EXE)
    rig = Rig(beacon=True).start()
    figures = {"quorvan3": [], "MiniBrowser": []}
    runs = (("quorvan3", run_program), ("MiniBrowser", run_minibrowser))
    try:
        for n in range(rounds):
            for name, run in runs if n % 2 == 0 else runs[::-1]:
                started, searched, memory, connected, steps = run(rig, n)
                figures[name].append((started, searched, memory, steps, connected))
                cut = "  (to its search line %.0f, to the load's end %.0f, load event %+.0f ms)" % tuple(
                    x * 1000 for x in steps) if steps else ""
                print("round %2d %-11s start %6.0f ms  search %6.0f ms  memory %7.1f MiB%s%s" % (
                    n + 1, name, started * 1000, searched * 1000, memory / 1024,
                    "  new connection" if connected else "", cut), flush=True)
    finally:
        rig.stop()

    def median(name, i):
        return statistics.median(f[i] for f in figures[name])

    print()
    print("%-12s %12s %12s %12s" % ("median", "start (ms)", "search (ms)", "memory (MiB)"))
    for name in figures:
        print("%-12s %12.0f %12.0f %12.1f" % (name, median(name, 0) * 1000, median(name, 1) * 1000,
                                               median(name, 2) / 1024))
    steps = [f[3] for f in figures["quorvan3"]]
    cut = tuple(statistics.median(s[i] for s in steps) * 1000 for i in range(3))
    print("quorvan3's search, median steps: Enter to its search line %.0f ms, to the load's end %.0f ms, "
          "the page's load event %+.0f ms from there" % cut)
    print("quorvan3's " + "; ".join(sorted(DRAWING)))
    print("searches that opened a new connection to the results' site: " + ", ".join(
        "%s %d of %d" % (name, sum(1 for f in figures[name] if f[4]), rounds) for name in figures))
    print()
    for i, what in enumerate(("start", "search", "memory")):
        pairs = [(a[i], b[i]) for a, b in zip(figures["quorvan3"], figures["MiniBrowser"])]
        print(spread.Summary(pairs, TARGETS[what]).line(what))


if __name__ == "__main__":
    main()
