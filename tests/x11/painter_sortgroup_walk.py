#!/usr/bin/env python3
"""The painter's Sort/Group Field List window in a real X session, with keys and clicks only.

On a copy of examples/ in a scratch folder, build/bin/zolshell (under Xvfb and openbox) opens
REGIONS.ZEX's TABLE chunk in the report painter, as tests/x11/painter_walk.py does. View > Sort
Groups shows the Sort/Group Field List window with the report's sort and verb fields. The keys
take the Revenue row and move it up past Units: the canvas paints the columns in their new order,
and File > Run gives the report zavize gives for the request with REVENUE before UNITS. A
screenshot of each failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of the
window and the canvas in any case.

    python3 tests/x11/painter_sortgroup_walk.py [build-dir]
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import painter_walk as pw  # noqa: E402  (opening the painter, the report's figures)
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402

BUILD = ww.BUILD
WINDOW = "^Sort/Group Field List$"


def request_with(apps, old, new):
    """REGIONS.ZEX's TABLE request, as the painter runs it (its lines alone), with a phrase changed."""
    with open(os.path.join(apps, "REGIONS.ZEX"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    request = lines[next(i for i, line in enumerate(lines) if line.startswith("TABLE FILE")):]
    return "\n".join(line.replace(old, new) for line in request) + "\n"


def zavize_figures(s, name, text):
    with open(os.path.join(s.apps, name), "w") as f:
        f.write(text)
    alone = subprocess.run([os.path.join(BUILD, "bin", "zavize"), name], cwd=s.apps,
                           env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True,
                           text=True).stdout
    return pw.figures(alone)


def the_window_shows_the_report_fields(s):
    pw.open_painter(s)
    s.menu("v", "g")  # View > Sort Groups
    window = wait(lambda: s.window(WINDOW), 10, "Sort/Group Field List window")
    s.settle()
    x, y, w, h = s.geometry(window)
    if ink(s.grab(), (x, y, x + w, y + h)) < 300:
        raise Failed("the Sort/Group window shows no rows")
    # Wide enough for its whole title in openbox's bar, and at the right of the screen, off the
    # canvas's first columns.
    if w < 250:
        raise Failed("the Sort/Group window is %d pixels wide: its title is cut" % w)
    if x + w / 2 < ww.SCREEN[0] / 2 or x + w > ww.SCREEN[0] or y < 0 or y + h > ww.SCREEN[1]:
        raise Failed("the Sort/Group window opens at %d,%d (%dx%d), not at the workbench's right" % (x, y, w, h))
    s.shot("painter_sortgroup_window")


def a_row_moved_up_moves_the_column(s):
    window = s.window(WINDOW)
    if window is None:
        raise Failed("no Sort/Group window to work in")
    s.x("windowactivate", "--sync", window)
    time.sleep(0.3)
    canvas_before = s.grab()
    s.keys("alt+g", "End")  # the Aggregates list, its last row: Sum REVENUE
    s.settle()
    s.keys("alt+u")  # Up: REVENUE before UNITS
    s.settle()
    s.shot("painter_sortgroup_moved")
    canvas_after = s.grab()
    changed = sum(1 for a, b in zip(canvas_before[1], canvas_after[1]) if a != b)
    if changed < 300:
        raise Failed("the canvas did not follow the move (%d bytes changed)" % changed)
    painter = s.window("REGIONS")
    if painter is not None:
        s.x("windowactivate", "--sync", painter)
    s.click((pw.CANVAS_PAGE[0] + 20, pw.CANVAS_PAGE[1] + 10))
    s.settle()
    s.menu("f", "u")  # File > Run
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    text = ww.print_report(s, "painter_sortgroup_report")
    wanted = zavize_figures(s, "MOVED.ZEX", request_with(s.apps, "SUM UNITS AND REVENUE", "SUM REVENUE AND UNITS"))
    before = zavize_figures(s, "UNMOVED.ZEX", request_with(s.apps, "SUM UNITS AND REVENUE", "SUM UNITS AND REVENUE"))
    got = pw.figures(text)
    if wanted == before:
        raise Failed("the moved and the unmoved request give the same figures: nothing to tell them apart")
    if not wanted or got != wanted:
        at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
        raise Failed("the painted run's figures are not zavize's of the moved request from line %d (of %d and %d): "
                     "%r against %r" % (at, len(got), len(wanted), got[at:at + 3], wanted[at:at + 3]))


STEPS = [
    ("View > Sort Groups shows the report's sort and verb fields", the_window_shows_the_report_fields, True),
    ("a row moved up in the window: the canvas follows and Run gives zavize's report of the new order",
     a_row_moved_up_moves_the_column, False),
]


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(ww.run_walk(STEPS, "painter_sortgroup", stop_at_failure=True))
