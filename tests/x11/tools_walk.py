#!/usr/bin/env python3
"""The command tools in a real X session, with keys and clicks only.

Opens the SET tool from the Command menu of build/bin/zolshell (under Xvfb and openbox, on a copy
of examples/ in a scratch folder, as tests/x11/workbench_walk.py does): PAGE-NUM is added and OFF
picked, WIDTH is given 8O (refused) and then 80, Run hands the settings to the engine, and a
report run afterwards prints without page numbers; Exit with Yes writes the two lines into the
session file, and the Application Manager's menu comes back. Each step is checked from the files it must change, the top-level window names and
the screen's pixels; a screenshot of each failed step is kept in $ZOLVA_SHOTS (else
<build>/x11-shots), and one of the SET tool in any case.

    python3 tests/x11/tools_walk.py [build-dir [step numbers, as 1,2]]
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402

BUILD, ROOT = ww.BUILD, ww.ROOT
# The SET tool opens at the MDI area's next place: the label above its Used Settings list.
SET_USED_LABEL = (330, 100, 420, 118)
# The fourth line of the Current Value list, OFF for PAGE-NUM.
SET_VALUE_OFF = (660, 193)


def session_file(s):
    return os.path.join(os.path.dirname(s.ini), "zolshell.ses")


def open_set_tool(s):
    s.menu("c", "s", "s")  # Command > Settings > SET
    time.sleep(0.5)
    s.keys("n")            # New: the settings of the session file
    wait(lambda: s.window("^ZOLVA Workbench") and ink(s.grab(), SET_USED_LABEL) > 40, 10, "SET tool")
    s.settle()


def add_setting(s, name):
    s.keys("alt+s")  # Available Settings
    s.type(name)
    time.sleep(0.4)
    s.keys("alt+a")  # Add
    s.settle()


def set_tool_runs_and_saves(s):
    open_set_tool(s)
    add_setting(s, "PAGE-NUM")
    s.click(SET_VALUE_OFF)  # Current Value's list of NOLEAD, NOPAGE, ON, OFF
    s.settle()
    add_setting(s, "WIDTH")
    s.keys("alt+c")
    s.type("8O")
    before = s.grab()[1]
    s.keys("Tab")
    s.settle()
    # A value the setting cannot take keeps the focus in the box: the box still shows "8O".
    s.keys("ctrl+a")
    s.type("80")
    s.keys("Tab")
    s.settle()
    if s.grab()[1] == before:
        raise Failed("the Current Value box did not change from 8O to 80")
    s.shot("tools_set_tool")
    s.keys("alt+r")  # Run
    s.settle()
    before_windows = set(s.windows("."))
    s.keys("alt+x")  # Exit asks whether the changes are kept
    question = wait(lambda: set(s.windows(".")) - before_windows, 10, "the SET tool's question")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+y")
    wait(lambda: os.path.exists(session_file(s)), 10, "the session file")
    time.sleep(0.5)
    lines = [line.strip() for line in ww.read(session_file(s)).decode("latin-1").splitlines()]
    for wanted in ("SET PAGE-NUM = OFF", "SET WIDTH = 80"):
        if wanted not in lines:
            raise Failed("the session file holds no %r: %r" % (wanted, lines))


def later_report_has_no_page_numbers(s):
    # A procedure that sets nothing, run by Command > Exec after the SET tool's Run: its report,
    # printed to a PDF, has no "PAGE n" line (zavize alone prints one).
    with open(os.path.join(s.apps, "NARROW.ZEX"), "w") as f:
        f.write("TABLE FILE SALES\nSUM UNITS BY REGION\nEND\n")
    alone = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "NARROW.ZEX"], cwd=s.apps,
                           env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True,
                           text=True).stdout.splitlines()
    if not any(line.split()[:1] == ["PAGE"] for line in alone):
        raise Failed("NARROW.ZEX run by zavize alone has no page numbers to lose")
    # The Command menu is the Application Manager's again once the tool's question is gone.
    s.menu("c", "e")  # Command > Exec...
    dialog = wait(lambda: s.window("^Exec$"), 10, "Exec dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type("NARROW.ZEX")
    s.keys("Return")
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    text = ww.print_report(s, "report")
    if "REGION" not in text or "3701" not in text:
        raise Failed("the PDF holds no report of NARROW.ZEX: %r" % text[:160])
    if any(line.split()[:1] == ["PAGE"] for line in text.splitlines()):
        raise Failed("the report run after SET PAGE-NUM = OFF still numbers its pages")


STEPS = [
    ("SET tool: PAGE-NUM OFF, WIDTH 8O refused then 80, Run, Exit with Yes", set_tool_runs_and_saves, True),
    ("a report run after the SET tool's Run has no page numbers", later_report_has_no_page_numbers, False),
]


def main():
    return ww.run_walk(STEPS, "tools")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
