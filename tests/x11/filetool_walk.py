#!/usr/bin/env python3
"""The file tool in a real X session, with keys and clicks only.

Opens SALES's master from its icon in the Application Viewer of build/bin/zolshell (under Xvfb and
openbox, on a copy of examples/ in a scratch folder, as tests/x11/workbench_walk.py does), goes by
keys to UNIT_PRICE's row in the field grid and on to its options cell, opens Field Options with
Enter, types the title Price,Charged, saves with File > Save and leaves with File > Exit. The
master then differs from examples/SALES.MAS only in UNIT_PRICE's declaration (`diff`), a request
shows the new title, and zavize still runs REGIONS.ZEX to tests/fixtures/reports/REGIONS.txt. A
screenshot of each failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of the
file tool in any case.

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



STEPS = [
    ("SALES's master from its viewer icon: UNIT_PRICE's title by keys in Field Options, Save, Exit",
     change_a_title, True),
]


def main():
    return ww.run_walk(STEPS, "filetool")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
