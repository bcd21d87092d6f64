#!/usr/bin/env python3
"""The report painter in a real X session, with keys and clicks only.

On a copy of examples/ in a scratch folder (as tests/x11/workbench_walk.py does), build/bin/zolshell
(under Xvfb and openbox) opens the SALES application, REGIONS.ZEX in the Task Viewer and its TABLE
chunk in the report painter: the canvas paints the report's columns with the shared button bar and
Fields pane beside it. A click selects the Units Sold column and Delete removes it: the procedure
pane's request follows, File > Run shows the report without the column, and its figures are
those of zavize running the same request. A screenshot of each failed step is kept in $ZOLVA_SHOTS
(else <build>/x11-shots), and one of the painter in any case.

    python3 tests/x11/painter_walk.py [build-dir]
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402

BUILD = ww.BUILD
# REGIONS.ZEX's TABLE chunk in its Task Viewer, opened beside the Application Manager.
TABLE_CHUNK = (648, 115)
# In the painter opened on REGIONS: the canvas's page, and the Units Sold column's data line.
CANVAS_PAGE = (280, 140, 1080, 660)
UNITS_DATA = (648, 221)
# The Fields pane docked at the left edge.
FIELDS_PANE = (0, 105, 250, 270)

def request_without_units(apps):
    """REGIONS.ZEX's TABLE request, as the painter runs it (its lines alone), without UNITS."""
    with open(os.path.join(apps, "REGIONS.ZEX"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    request = lines[next(i for i, line in enumerate(lines) if line.startswith("TABLE FILE")):]
    return "\n".join(line.replace("SUM UNITS AND REVENUE", "SUM REVENUE") for line in request) + "\n"


def open_painter(s):
    s.click(ww.MANAGER_FIRST_ICON, 2)
    s.settle()
    s.click(ww.VIEWER_FIRST_ICON, 2)  # REGIONS.ZEX
    wait(lambda: ink(s.grab(), (330, 100, 700, 140)) > 40, 10, "Task Viewer")
    s.settle()
    s.click(TABLE_CHUNK, 2)
    wait(lambda: ink(s.grab(), CANVAS_PAGE) > 800, 20, "the painted report on the canvas")
    s.settle()


def painter_opens_on_the_chunk(s):
    open_painter(s)
    s.shot("painter_regions")
    if ink(s.grab(), FIELDS_PANE) < 200:
        raise Failed("no Fields pane beside the painter")


def figures(text):
    """The report's lines that carry figures, blanks folded."""
    lines = [" ".join(line.split()) for line in text.splitlines()]
    return [line for line in lines if any(ch.isdigit() for ch in line) and "PAGE" not in line and "Page" not in line
            and not line.startswith("RECORDS=")]


def delete_a_column_and_run(s):
    before = s.grab()[1]
    s.click(UNITS_DATA)
    s.settle()
    if s.grab()[1] == before:
        raise Failed("a click on the Units Sold column changed nothing on the screen")
    s.keys("Delete")
    s.settle()
    s.menu("f", "u")  # File > Run
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    text = ww.print_report(s, "painter_report")
    if "REVENUE" not in text or "Sold" in text:
        raise Failed("the report still has the deleted column: %r" % text[:200])
    with open(os.path.join(s.apps, "NOUNITS.ZEX"), "w") as f:
        f.write(request_without_units(s.apps))
    alone = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "NOUNITS.ZEX"], cwd=s.apps,
                           env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True,
                           text=True).stdout
    wanted = figures(alone)
    got = figures(text)
    if not wanted or got != wanted:
        at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
        raise Failed("the painted run's figures are not zavize's from line %d (of %d and %d): %r against %r"
                     % (at, len(got), len(wanted), got[at:at + 3], wanted[at:at + 3]))


STEPS = [
    ("REGIONS.ZEX's TABLE chunk opens the painter on its report", painter_opens_on_the_chunk, True),
    ("a column selected and deleted: Run shows the report without it, as zavize gives", delete_a_column_and_run,
     False),
]


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(ww.run_walk(STEPS, "painter", stop_at_failure=True))
