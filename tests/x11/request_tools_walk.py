#!/usr/bin/env python3
"""The JOIN, LET and FILEDEF tools in a real X session, with keys only.

Each tool is opened from the Command menu of build/bin/zolshell (under Xvfb and openbox, on a copy
of examples/ in a scratch folder, as tests/x11/workbench_walk.py does), given one statement by keys,
and left with Exit and Yes; the session file must then hold the statement the tool wrote, text for
text. The JOIN step composes its statement in the Join dialog from the sample's SALES and PRODUCTS
descriptions, read by the engine. A screenshot of each tool is kept in $ZOLVA_SHOTS (else
<build>/x11-shots), and one of each failed step.

    python3 tests/x11/request_tools_walk.py [build-dir [step numbers, as 1,2]]
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, wait  # noqa: E402


# The DEFINE tool opens at the MDI area's top left corner: the expression box of its editor.
DEFINE_EXPRESSION = (300, 220)

def session_lines(s):
    path = os.path.join(os.path.dirname(s.ini), "zolshell.ses")
    if not os.path.exists(path):
        return []
    return [line.rstrip("\r\n") for line in ww.read(path).decode("latin-1").splitlines()]


def keep_changes(s, exit_keys):
    """Exit, and Yes to the question whether the changes are kept."""
    before = set(s.windows("."))
    s.keys(*exit_keys)
    question = wait(lambda: set(s.windows(".")) - before, 10, "the tool's question")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+y")
    time.sleep(1)


def expect_in_session(s, wanted):
    lines = wait(lambda: [line for line in session_lines(s) if line.strip() == wanted] or None, 10,
                 "session line %r" % wanted)
    return lines


def join_tool(s):
    s.menu("c", "j", "n")  # Command > Join > New
    time.sleep(1.5)
    s.settle()
    s.keys("alt+n")  # the page's New: the Join dialog
    dialog = wait(lambda: s.window("^Join$"), 10, "Join dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+h")
    s.type("SALES")  # the host file, found by its name in the list
    time.sleep(1)
    s.keys("alt+f")
    s.type("PRODUCT")
    s.keys("alt+c")
    s.type("PRODUCTS")
    time.sleep(1)
    s.keys("alt+i")
    s.type("PROD_CODE")
    s.keys("space")  # chooses the field the search found
    s.keys("alt+j")
    s.type("J1")
    s.settle()
    s.shot("tools_join_dialog")
    s.keys("Return")
    wait(lambda: not s.window("^Join$"), 10, "the Join dialog to close")
    s.settle()
    s.shot("tools_join_tool")
    keep_changes(s, ["alt+x"])
    expect_in_session(s, "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1")


def let_tool(s):
    s.menu("c", "s", "l", "n")  # Command > Settings > LET > New
    time.sleep(1.5)
    s.settle()
    s.keys("alt+w")
    s.type("TOTAL")
    s.keys("alt+p")
    s.type("SUM UNITS")
    s.settle()
    s.shot("tools_let_tool")
    keep_changes(s, ["alt+e"])
    expect_in_session(s, "LET TOTAL = SUM UNITS")


def filedef_tool(s):
    s.menu("c", "s", "f", "n")  # Command > Settings > FILEDEF > New
    time.sleep(1.5)
    s.settle()
    s.type("OUT")  # the name box has the input first
    s.keys("Tab", "Tab", "Tab")  # the name list, the device buttons, the file name
    s.type("my out.dat")
    s.keys("Tab")
    s.settle()
    s.shot("tools_filedef_tool")
    keep_changes(s, ["alt+f", "x"])  # File > Exit
    expect_in_session(s, 'FILEDEF OUT DISK "my out.dat"')


def define_tool(s):
    s.menu("c", "d", "n")  # Command > Define > New: the master file is asked for first
    chooser = wait(lambda: s.window("^Select Master File$"), 10, "the master file chooser")
    s.x("windowactivate", "--sync", chooser)
    s.keys("End")  # SALES.MAS, the last of the list
    time.sleep(0.3)
    s.keys("Return")
    wait(lambda: s.window("^SALES$"), 10, "the Fields window of SALES beside the editor")
    s.settle()
    s.type("NET")
    s.click(DEFINE_EXPRESSION)
    s.type("UNITS - RETURNS")
    s.settle()
    s.shot("tools_define_tool")
    keep_changes(s, ["alt+x"])
    for wanted in ("DEFINE FILE SALES", "NET/D12.2=UNITS - RETURNS;"):
        expect_in_session(s, wanted)


STEPS = [
    ("JOIN tool: New in the Join dialog, SALES PRODUCT to PRODUCTS PROD_CODE as J1, Exit with Yes", join_tool),
    ("LET tool: TOTAL = SUM UNITS, Exit with Yes", let_tool),
    ("FILEDEF tool: OUT to a disk file with a blank in its name, Exit with Yes", filedef_tool),
    ("DEFINE tool: SALES chosen, NET/D12.2 = UNITS - RETURNS, Exit with Yes", define_tool),
]


def main():
    return ww.run_walk([(title, step, True) for title, step in STEPS], "request_tools")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
