#!/usr/bin/env python3
"""The file tool in a real X session, with keys and clicks only.

Opens SALES's master from its icon in the Application Viewer of build/bin/zolshell (under Xvfb and
openbox, on a copy of examples/ in a scratch folder, as tests/x11/workbench_walk.py does), goes by
keys to UNIT_PRICE's row in the field grid and on to its options cell, opens Field Options with
Enter, types the title Price,Charged, saves with File > Save and leaves with File > Exit. The
master then differs from examples/SALES.MAS only in UNIT_PRICE's declaration (`diff`), a request
shows the new title, and zavize still runs REGIONS.ZEX to tests/fixtures/reports/REGIONS.txt.
Then a new master by Command > Filetool > New: the name STAFF and the suffix FIX give the stub;
fields are typed into the grid, LAST_NAME gets the title LAST,NAME in Field Options, the Defines
list adds NETPAY, Edit > Add Segment adds PAY, under which a field copied from the root is
pasted; the root, picked in the diagram, is renamed PERSON; a segment JOBSEG of type KU asks for
its cross-reference (FileTool : Cross Reference Information); a deleted field comes back with
Edit > Undo; File > Save writes the master, and `zavize --fields` lists all of it. A screenshot
of each failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of the file tool in
any case.

    python3 tests/x11/filetool_walk.py [build-dir [step numbers, as 1,2]]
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
# The first icon of the viewer's Master Files, below its procedures; the file tool's first
# Fieldname cell (the tool opens at the top left of the children's area).
MASTER_FIRST_ICON = (358, 547)
GRID_FIRST_CELL = (63, 236)
GRID_ROW = 21
# The grid's row headers (a click selects the field), the options cell of the other column set,
# and on the segment page the name and type combos and the Defines button.
ROW_HEADER_X, OPTIONS_X = 14, 1000
PAGE_NAME, PAGE_TYPE, PAGE_DEFINES = (150, 111), (345, 111), (399, 162)
# In the new master chooser, from its place: the suffix combo.
NEW_MASTER_SUFFIX = (137, 371)
# In the diagram, from its place: the root's box, and below it the first and second child's
# (one child: below the root).
DIAGRAM_ROOT_ALONE, DIAGRAM_ONLY_CHILD = (58, 22), (58, 84)
DIAGRAM_ROOT, DIAGRAM_FIRST_CHILD, DIAGRAM_SECOND_CHILD = (92, 22), (58, 84), (123, 84)
# In the define dialog, from its place: the expression box and OK.
DEFINE_EXPRESSION, DEFINE_OK = (300, 116), (50, 304)


def open_sales_master(s):
    ww.open_sales_viewer(s)
    wait(lambda: ink(s.grab(), ww.box_around(MASTER_FIRST_ICON)) > 40, 10, "the viewer's master icons")
    s.settle()
    # SALES.MAS is the first of the viewer's Master Files.
    s.click(MASTER_FIRST_ICON, 2)
    wait(lambda: s.window("^Master: SALES$"), 10, "the file tool's segment diagram")
    s.settle()
    s.shot("filetool_frame")


def change_a_title(s):
    open_sales_master(s)
    original = ww.read(os.path.join(ROOT, "examples", "SALES.MAS"))
    master = os.path.join(s.apps, "SALES.MAS")
    # The grid's first cell takes the keyboard: Down to UNIT_PRICE (the eighth field), then Tab
    # to the options cell of the other column set (Fieldname, Alias, Usage, Actual, options).
    s.click(GRID_FIRST_CELL)
    s.settle()
    for _ in range(7):
        s.keys("Down")
    for _ in range(4):
        s.keys("Tab")
    s.settle()
    before = set(s.windows("."))
    s.keys("Return")
    dialog = next(iter(wait(lambda: set(s.windows(".")) - before, 10, "Field Options")))
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+t")
    s.keys("ctrl+a")
    s.type("Price")
    s.keys("Return")
    s.type("Charged")
    s.keys("alt+h")   # Help Message: Enter there is the dialog's OK
    s.keys("Return")
    wait(lambda: dialog not in s.windows("."), 10, "Field Options to close")
    s.settle()
    s.menu("f", "s")  # File > Save
    wait(lambda: ww.read(master) != original, 10, "SALES.MAS to change")
    s.settle()
    s.menu("f", "x")  # File > Exit
    wait(lambda: not s.window("^Master: SALES$"), 10, "the file tool to close")
    diff = subprocess.run(["diff", os.path.join(ROOT, "examples", "SALES.MAS"), master], capture_output=True,
                          text=True, encoding="latin-1").stdout
    removed = [line[2:] for line in diff.splitlines() if line.startswith("< ")]
    added = [line[2:] for line in diff.splitlines() if line.startswith("> ")]
    if not removed or not added:
        raise Failed("diff shows no change: %r" % diff)
    # Only UNIT_PRICE's declaration (its first line and the one of its description) is rewritten.
    declaration = ("FIELDNAME=UNIT_PRICE", "DESCRIPTION='Price charged per unit")
    if not all(line.lstrip().startswith(declaration) for line in removed):
        raise Failed("diff removes lines other than UNIT_PRICE's declaration: %r" % removed)
    if not any("'Price,Charged'" in line for line in added) or not all(
            "UNIT_PRICE" in line or line.lstrip().startswith(("ALIAS", "USAGE", "ACTUAL", "TITLE", "DESCRIPTION"))
            for line in added):
        raise Failed("diff adds lines other than UNIT_PRICE's declaration: %r" % added)
    run = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "REGIONS.ZEX"], cwd=s.apps,
                         env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True)
    expected = ww.read(os.path.join(ROOT, "tests", "fixtures", "reports", "REGIONS.txt"))
    if run.returncode != 0 or run.stdout != expected:
        raise Failed("zavize REGIONS.ZEX after the save: status %d, %r" % (run.returncode, run.stderr[-200:]))
    # A request on the field shows the new title over its column.
    with open(os.path.join(s.apps, "TITLED.ZEX"), "w") as f:
        f.write("TABLE FILE SALES\nSUM UNIT_PRICE BY REGION\nEND\n")
    titled = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "TITLED.ZEX"], cwd=s.apps,
                            env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True, text=True,
                            encoding="latin-1")
    heading = [line.split() for line in titled.stdout.splitlines()]
    if titled.returncode != 0 or ["Price"] not in [h[-1:] for h in heading] or \
            ["Charged"] not in [h[-1:] for h in heading]:
        raise Failed("TITLED.ZEX does not show the title Price,Charged: %r" % titled.stdout[-400:])



def grid_cell(row, x=GRID_FIRST_CELL[0]):
    return x, GRID_FIRST_CELL[1] + GRID_ROW * (row - 1)


def relative(s, window, offset):
    x, y, _, _ = s.geometry(s.window(window))
    return x + offset[0], y + offset[1]


def new_window(s, before, what):
    window = next(iter(wait(lambda: set(s.windows(".")) - before, 10, what)))
    s.x("windowactivate", "--sync", window)
    return window


def zavize_fields(s, name):
    run = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "--fields", name], cwd=s.apps,
                         env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True, text=True,
                         encoding="latin-1")
    return run.returncode, run.stdout + run.stderr


def new_master(s):
    master = os.path.join(s.apps, "STAFF.MAS")
    s.click((150, 80))
    s.menu("c", "i", "n")  # Command > Filetool > New...
    chooser = wait(lambda: s.window("^New Data Description$"), 10, "the new master chooser")
    s.x("windowactivate", "--sync", chooser)
    s.type("STAFF")
    s.click(relative(s, "^New Data Description$", NEW_MASTER_SUFFIX))
    time.sleep(0.4)
    s.keys("Down", "Return")  # FIX, below the default ZOL
    s.shot("filetool_new_master")
    s.keys("Return")
    wait(lambda: s.window("^Master: STAFF$"), 10, "the file tool on the new master")
    s.settle()
    if ww.read(master) != b"FILENAME=STAFF,SUFFIX=FIX\nSEGNAME=STAFF,$\n":
        raise Failed("the new master is not the stub: %r" % ww.read(master))

    # The fields, typed into the grid cell by cell.
    fields = [("EMP_ID", "EID", "A5", "A5"), ("LAST_NAME", "LN", "A15", "A15"), ("JOBCODE", "JC", "A3", "A3"),
              ("GROSS", "GRS", "D9.2", "A9"), ("DEDUCT", "DED", "D9.2", "A9")]
    for row, cells in enumerate(fields, 1):
        s.click(grid_cell(row))
        time.sleep(0.2)
        for cell in cells:
            s.type(cell)
            s.keys("Tab")
    s.settle()

    # LAST_NAME's title in Field Options.
    s.click(grid_cell(2, OPTIONS_X))
    s.settle()
    before = set(s.windows("."))
    s.keys("Return")
    dialog = new_window(s, before, "Field Options")
    s.keys("alt+t", "ctrl+a")
    s.type("LAST")
    s.keys("Return")
    s.type("NAME")
    s.keys("alt+h", "Return")
    wait(lambda: dialog not in s.windows("."), 10, "Field Options to close")
    s.settle()

    # NETPAY through the Defines list, which opens below the tool at its left end.
    s.click(PAGE_DEFINES)
    defines = wait(lambda: s.window("^File Tool Defines$"), 10, "the Defines list")
    s.settle()
    x, y, width, height = s.geometry(defines)
    if width < 400 or height < 100 or x > 40 or y < 600:
        raise Failed("the Defines list is not below the tool at its left end: %r" % ((x, y, width, height),))
    s.x("windowactivate", "--sync", defines)
    before = set(s.windows("."))
    s.keys("Tab", "space")  # from the list to Add
    wait(lambda: s.window("^Master File Define in Segment STAFF$"), 10, "the define dialog")
    define = s.window("^Master File Define in Segment STAFF$")
    s.x("windowactivate", "--sync", define)
    s.type("NETPAY")
    s.click(relative(s, "^Master File Define in Segment STAFF$", DEFINE_EXPRESSION))
    s.type("GROSS - DEDUCT")
    s.shot("filetool_define")
    s.click(relative(s, "^Master File Define in Segment STAFF$", DEFINE_OK))
    wait(lambda: not s.window("^Master File Define in Segment STAFF$"), 10, "the define dialog to close")
    s.settle()

    # A segment under the root by Edit > Add Segment: its name, S0 and Done.
    s.click((600, 80))
    s.menu("e", "a")
    wait(lambda: s.window("^Add a Segment$"), 10, "Add a Segment")
    s.x("windowactivate", "--sync", s.window("^Add a Segment$"))
    s.type("PAY")
    s.keys("alt+t", *(["Down"] * 5))  # S, SH, U, blank, S0
    s.keys("Return")
    wait(lambda: not s.window("^Add a Segment$"), 10, "Add a Segment to close")
    wait(lambda: s.window("^Master: STAFF$"), 10, "the diagram back with the tool")
    s.settle()

    # GROSS copied from the root, picked in the diagram, and pasted into PAY.
    s.click(relative(s, "^Master: STAFF$", DIAGRAM_ROOT_ALONE))
    s.settle()
    s.click((ROW_HEADER_X, grid_cell(4)[1]))
    s.menu("e", "c")
    s.click(relative(s, "^Master: STAFF$", DIAGRAM_ONLY_CHILD))
    s.settle()
    s.menu("e", "p")
    s.settle()
    s.shot("filetool_pasted")

    # The root, picked in the diagram, renamed on the page.
    s.click(relative(s, "^Master: STAFF$", DIAGRAM_ROOT_ALONE))
    s.settle()
    s.click(PAGE_NAME)
    s.keys("ctrl+a")
    s.type("PERSON")
    s.keys("Tab")
    s.settle()

    # JOBSEG under PERSON; the type KU asks for the cross-reference.
    s.click((600, 80))
    s.menu("e", "a")
    wait(lambda: s.window("^Add a Segment$"), 10, "Add a Segment")
    s.x("windowactivate", "--sync", s.window("^Add a Segment$"))
    s.type("JOBSEG")
    s.keys("alt+t", *(["Down"] * 5))
    s.keys("Return")
    wait(lambda: not s.window("^Add a Segment$"), 10, "Add a Segment to close")
    s.settle()
    s.click(PAGE_TYPE)
    time.sleep(0.4)
    s.keys("Down", "Return")  # KU, below S0
    cross = wait(lambda: s.window("Cross Reference Information$"), 10, "the cross-reference dialog")
    s.x("windowactivate", "--sync", cross)
    s.shot("filetool_cross_reference")
    s.type("JOBS")
    s.keys("Tab")
    s.type("JOBCODE")
    s.keys("Tab")
    s.type("JOBSEG")
    s.keys("Return")
    wait(lambda: not s.window("Cross Reference Information$"), 10, "the cross-reference dialog to close")
    s.settle()

    # EMP_ID deleted, then back by Undo.
    s.click(relative(s, "^Master: STAFF$", DIAGRAM_ROOT))
    s.settle()
    s.click((ROW_HEADER_X, grid_cell(1)[1]))
    s.menu("e", "d")
    s.settle()
    time.sleep(1.2)  # the tool takes its undo steps from the changes it sees
    s.menu("e", "u")
    s.settle()
    s.shot("filetool_new_master_done")
    s.menu("f", "s")
    wait(lambda: b"PERSON" in ww.read(master), 10, "STAFF.MAS to be saved")
    s.settle()
    status, listing = zavize_fields(s, "STAFF.MAS")
    lines = [line.split() for line in listing.splitlines()]
    wanted = [["FILE", "STAFF", "SUFFIX", "FIX"],
              ["SEGMENT", "PERSON", "SEGTYPE", "-", "PARENT", "-"],
              ["EMP_ID", "EID", "A5", "A5"], ["LAST_NAME", "LN", "A15", "A15"], ["JOBCODE", "JC", "A3", "A3"],
              ["GROSS", "GRS", "D9.2", "A9"], ["DEDUCT", "DED", "D9.2", "A9"],
              ["DEFINE", "NETPAY/D12.2", "=", "GROSS", "-", "DEDUCT"],
              ["SEGMENT", "PAY", "SEGTYPE", "S0", "PARENT", "PERSON"], ["GROSS", "GRS", "D9.2", "A9"],
              ["SEGMENT", "JOBSEG", "SEGTYPE", "KU", "PARENT", "PERSON", "CRFILE", "JOBS", "CRKEY", "JOBCODE"]]
    found = [line for line in lines if line in wanted]
    if status != 0 or found != wanted:
        raise Failed("zavize --fields STAFF.MAS: status %d, %r" % (status, listing[-600:]))
    if "TITLE='LAST,NAME'" not in ww.read(master).decode("latin-1"):
        raise Failed("STAFF.MAS has no title LAST,NAME: %r" % ww.read(master))


STEPS = [
    ("SALES's master from its viewer icon: UNIT_PRICE's title by keys in Field Options, Save, Exit",
     change_a_title, True),
    ("Command > Filetool > New: STAFF with FIX, fields typed, a title, a define, a segment with a pasted field, "
     "the root renamed in the diagram, a KU segment's cross-reference, Undo, Save; zavize --fields lists it",
     new_master, True),
]


def main():
    return ww.run_walk(STEPS, "filetool")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
