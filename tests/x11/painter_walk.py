#!/usr/bin/env python3
"""The report painter in a real X session, with keys and clicks only.

On a copy of examples/ in a scratch folder (as tests/x11/workbench_walk.py does), build/bin/zolshell
(under Xvfb and openbox) opens the SALES application, REGIONS.ZEX in the Task Viewer and its TABLE
chunk in the report painter: the canvas paints the report's columns with the shared button bar and
Fields pane beside it. A click selects the Units Sold column and Delete removes it: the procedure
pane's request follows, File > Run shows the report without the column, and its figures are
those of zavize running the same request. In a second painter the Units Sold column is dragged
with the mouse after REVENUE (the procedure pane and the report follow), Page Setup's left margin
typed in narrows the painted page, View > Ruler with Size 50 % halves the page under a ruler of
48 pixels an inch, and a record limit typed into Retrieval Limits is run as zavize runs it. Once a
report window closes, the painter active again shows its own menu and bars; Ctrl+F4 on the
changed painter asks, Cancel keeps it, and No closes it with its menu, button bar and Fields pane.
MARGINS.ZEX's TABLE chunk, which the painter cannot hold, gives its message and no painter. A
screenshot of each failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of the
painter (and of the canvas at 50 %) in any case.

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
# REVENUE's data line right of Units Sold, and the procedure pane's verb line under the canvas.
REVENUE_DATA = (735, 221)
VERB_LINE = (259, 700, 900, 716)
# A row across the canvas below the painted lines, where only the page's frame is dark.
PAGE_ROW = 560
SCREEN_DPI = 96
# The first title line right of REVENUE's title: empty until Units Sold is dragged there.
MOVED_TITLE = (740, 181, 775, 195)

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


def request_of(apps, verbs, extra=()):
    """REGIONS.ZEX's TABLE request with the verb line given and extra lines before END."""
    with open(os.path.join(apps, "REGIONS.ZEX"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    request = lines[next(i for i, line in enumerate(lines) if line.startswith("TABLE FILE")):]
    out = [verbs if line.startswith("SUM ") else line for line in request]
    return "\n".join(out[:-1] + list(extra) + out[-1:]) + "\n"


def zavize_figures(s, name, text):
    with open(os.path.join(s.apps, name), "w") as f:
        f.write(text)
    run = subprocess.run([os.path.join(BUILD, "bin", "zavize"), name], cwd=s.apps,
                         env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True, text=True)
    return figures(run.stdout)


def run_and_compare(s, shot, wanted):
    """File > Run: the report's figures are zavize's; answers the report's text."""
    s.menu("f", "u")
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    text = ww.print_report(s, shot)
    got = figures(text)
    if not wanted or got != wanted:
        at = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
        raise Failed("the painted run's figures are not zavize's from line %d (of %d and %d): %r against %r"
                     % (at, len(got), len(wanted), got[at:at + 3], wanted[at:at + 3]))
    return text


def drag(s, start, end, steps=8):
    """A press, moves in steps and a release of the left button, as a hand drags."""
    s.x("mousemove", start[0], start[1])
    time.sleep(0.2)
    s.x("mousedown", 1)
    time.sleep(0.3)
    for i in range(1, steps + 1):
        s.x("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.08)
    time.sleep(0.3)
    s.x("mouseup", 1)
    time.sleep(0.5)


def region(screen, box):
    width, pixels = screen
    x0, y0, x1, y1 = box
    return b"".join(pixels[3 * (y * width + x0):3 * (y * width + x1)] for y in range(y0, y1))


def dark_columns(screen, y, x0, x1):
    """The x of the dark pixels on row y between x0 and x1."""
    width, pixels = screen
    out = []
    for x in range(x0, x1):
        i = 3 * (y * width + x)
        if max(pixels[i], pixels[i + 1], pixels[i + 2]) < 60:
            out.append(x)
    return out


def page_edges(screen):
    """The painted page's left and right frame lines on a row below the report's lines."""
    dark = dark_columns(screen, PAGE_ROW, CANVAS_PAGE[0] - 20, 1175)
    if len(dark) < 2:
        raise Failed("no page frame on row %d of the canvas" % PAGE_ROW)
    return dark[0], dark[-1]


def drag_a_column(s):
    open_painter(s)
    before = s.grab()
    drag(s, UNITS_DATA, REVENUE_DATA)
    s.settle()
    after = s.grab()
    if ink(before, MOVED_TITLE) > 5 or ink(after, MOVED_TITLE) < 20:
        raise Failed("Units Sold's title does not stand right of REVENUE after the drag")
    if region(after, VERB_LINE) == region(before, VERB_LINE):
        raise Failed("the procedure pane's verb line did not follow the drag")


def page_setup_margin(s):
    left, right = page_edges(s.grab())
    s.menu("f", "p")
    dialog = wait(lambda: s.window("^Page Setup$"), 10, "Page Setup dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+l", "ctrl+a")
    s.type("1.5")
    s.keys("Return")
    wait(lambda: not s.window("^Page Setup$"), 10, "Page Setup closed by OK")
    s.settle()
    new_left, new_right = page_edges(s.grab())
    # From 0.13 inch to 1.5: the printable page narrows by 1.37 inch.
    narrower = (right - left) - (new_right - new_left)
    if abs(narrower - round(1.37 * SCREEN_DPI)) > 4:
        raise Failed("the page narrowed by %d pixels for a left margin 1.37 inch wider" % narrower)


def ruler_ticks(screen, box):
    """The x of the ruler's longest ticks: the columns of the ruler band darkest from top to bottom."""
    x0, y0, x1, y1 = box
    width, pixels = screen
    counts = []
    for x in range(x0, x1):
        count = 0
        for y in range(y0, y1):
            i = 3 * (y * width + x)
            count += 1 if max(pixels[i], pixels[i + 1], pixels[i + 2]) < 100 else 0
        counts.append(count)
    top = max(counts)
    return [x0 + i for i, c in enumerate(counts) if c >= top - 1 and top > 0]


RULER_BAND = (262, 126, 1165, 150)


def zoom_half_with_rulers(s):
    left, right = page_edges(s.grab())
    s.menu("v", "r")
    s.settle()
    s.menu("v", "z", "5")
    s.settle()
    s.shot("painter_rulers_50")
    screen = s.grab()
    ticks = ruler_ticks(screen, RULER_BAND)
    steps = sorted({b - a for a, b in zip(ticks, ticks[1:])})
    if len(ticks) < 8 or any(abs(step - SCREEN_DPI // 2) > 1 for step in steps):
        raise Failed("the ruler's inch ticks are not 48 pixels apart at 50 %%: %r" % ticks[:12])
    # The printable width of letter paper less the margins (8.5 - 1.5 - 0.13 inch) shows at half
    # its size; the frame's own padding keeps its size.
    new_left, new_right = page_edges(screen)
    lost = (right - left) - (new_right - new_left)
    if abs(lost - round(6.87 * SCREEN_DPI / 2)) > 4:
        raise Failed("the page is %d pixels wide at 50 %% where it was %d" % (new_right - new_left, right - left))


def retrieval_limit_run(s):
    s.menu("s", "r")
    dialog = wait(lambda: s.window("^Retrieval Limits$"), 10, "Retrieval Limits dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+l", "ctrl+a")
    s.type("3")
    s.keys("Return")
    wait(lambda: not s.window("^Retrieval Limits$"), 10, "Retrieval Limits closed by OK")
    s.settle()
    text = run_and_compare(s, "painter_limited", zavize_figures(s, "LIMITED.ZEX", request_of(
        s.apps, "SUM REVENUE AND UNITS", ["WHERE RECORDLIMIT EQ 3"])))
    heading = next((line for line in text.splitlines() if "REVENUE" in line), "")
    if "Sold" not in heading or heading.index("REVENUE") > heading.index("Sold"):
        raise Failed("the report's columns are not in the dragged order: %r" % heading)


# MARGINS in the SALES application's viewer, and its one chunk in its Task Viewer.
MARGINS_ICON = (671, 131)
MARGINS_CHUNK = (401, 115)
# The frame's menu bar and tool bars: a painter puts its own menu and button bar there.
FRAME_BARS = (0, 18, 1280, 100)
MENU_ROW = (0, 18, 1280, 38)


def margins_chunk_refused(s):
    path = os.path.join(s.apps, "MARGINS.ZEX")
    with open(path, "rb") as f:
        original = f.read()
    s.click(ww.MANAGER_FIRST_ICON, 2)
    s.settle()
    s.click(MARGINS_ICON, 2)
    wait(lambda: ink(s.grab(), ww.box_around(MARGINS_CHUNK)) > 40, 10, "Task Viewer of MARGINS.ZEX")
    s.settle()
    before = set(s.windows("."))
    bars = region(s.grab(), FRAME_BARS)
    s.click(MARGINS_CHUNK, 2)
    box = wait(lambda: set(s.windows(".")) - before, 10, "message box for the chunk the painter cannot hold")
    time.sleep(0.5)
    s.shot("painter_margins_refused")
    s.x("windowactivate", "--sync", next(iter(box)))
    s.keys("Return")
    wait(lambda: not (set(s.windows(".")) - before), 10, "the message box closed by Return")
    s.settle()
    if region(s.grab(), FRAME_BARS) != bars:
        raise Failed("the frame's bars changed: a painter opened on MARGINS.ZEX's chunk")
    with open(path, "rb") as f:
        if f.read() != original:
            raise Failed("MARGINS.ZEX changed")



def menu_back_after_the_report(s):
    """Run, then the report closed: the painter active again shows its own menu and bars."""
    bars = region(s.grab(), FRAME_BARS)
    before = set(s.windows("."))
    s.menu("f", "u")
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    if region(s.grab(), FRAME_BARS) == bars:
        raise Failed("the report window shows the painter's menu and bars")
    ww.close_report(s, before)
    s.settle()
    if region(s.grab(), FRAME_BARS) != bars:
        s.shot("painter_menu_after_report")
        raise Failed("the painter is active again but the frame shows another window's menu or bars")
    # A click on the painter's page keeps its menu (the buttons follow the selection).
    menu = region(s.grab(), MENU_ROW)
    s.click((CANVAS_PAGE[0] + 40, PAGE_ROW))
    s.settle()
    if region(s.grab(), MENU_ROW) != menu:
        raise Failed("a click on the painter changed the frame's menu")


def answer_question(s, before, key):
    box = wait(lambda: set(s.windows(".")) - before, 10, "the question about the painter's changes")
    time.sleep(0.5)
    s.x("windowactivate", "--sync", next(iter(box)))
    s.keys(key)
    wait(lambda: not (set(s.windows(".")) - before), 10, "the question answered")
    s.settle()


def close_a_changed_painter(s):
    """Ctrl+F4 on the changed painter asks; Cancel keeps it, No closes it with its menu and bars."""
    screen = s.grab()
    painter_bars, fields = region(screen, FRAME_BARS), region(screen, FIELDS_PANE)
    before = set(s.windows("."))
    s.keys("ctrl+F4")
    s.shot("painter_close_question")
    answer_question(s, before, "Escape")
    if region(s.grab(), FRAME_BARS) != painter_bars:
        raise Failed("Cancel did not keep the painter with its menu and bars")
    s.keys("ctrl+F4")
    answer_question(s, before, "alt+n")
    screen = s.grab()
    if region(screen, FRAME_BARS) == painter_bars:
        raise Failed("the painter's menu and button bar stayed after it closed")
    if region(screen, FIELDS_PANE) == fields:
        raise Failed("the Fields pane stayed after the painter closed")

STEPS = [
    ("REGIONS.ZEX's TABLE chunk opens the painter on its report", painter_opens_on_the_chunk, True),
    ("a column selected and deleted: Run shows the report without it, as zavize gives", delete_a_column_and_run,
     False),
    ("the report closed: the painter active again has its menu and bars back", menu_back_after_the_report, False),
    ("a column dragged after another: the canvas and the procedure pane follow", drag_a_column, True),
    ("Page Setup's left margin typed in narrows the painted page", page_setup_margin, False),
    ("View > Ruler and Size 50 %: ticks 48 pixels an inch, the page half as wide", zoom_half_with_rulers, False),
    ("a record limit set in Retrieval Limits: Run gives zavize's report, in the dragged order and limited",
     retrieval_limit_run, False),
    ("Ctrl+F4 on the changed painter asks; Cancel keeps it, No closes it with its menu and bars",
     close_a_changed_painter, False),
    ("MARGINS.ZEX's chunk, which the painter cannot hold, gives its message and opens no painter",
     margins_chunk_refused, True),
]


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(ww.run_walk(STEPS, "painter", stop_at_failure=True))
