#!/usr/bin/env python3
"""The packager in a real X session, with keys and clicks only.

Opens the packager of SALES from the Application Manager of build/bin/zolshell (under Xvfb and
openbox, on a copy of examples/ in a scratch folder, as tests/x11/workbench_walk.py does), and walks
what a user does with it: the tree (expander click, Expand All, sort by type, child to parent, Show
size), Open twice, Edit with the change written back, Make EXE, Add data, Copy Files zipped, the
zipped package run from an empty folder, and Cancel during a long first scan. Each step is checked
from the files it must change, the top-level window names and the screen's pixels; a screenshot of
each failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of the tree, Make EXE
and Copy Files in any case.

    python3 tests/x11/packager_walk.py [build-dir [step numbers, as 1,2,3]]
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402

BUILD, ROOT = ww.BUILD, ww.ROOT
# The packager opens at the MDI area's next place: its list's first line, the expander and kind
# picture columns of a member line, and the indentation of a line one level down.
PACKAGE_BUTTON = (496, 53)
LIST = (326, 92, 770, 400)
FIRST_ROW_Y, ROW_HEIGHT = 102, 18
EXPANDER_X, LEVEL_STEP = 332, 16


def open_packager(s):
    ww.show_manager(s)
    s.click(ww.MANAGER_FIRST_ICON)
    s.settle()
    s.keys("Escape")  # the icon's click menu at the Novice level
    s.settle()
    s.click(PACKAGE_BUTTON)
    wait(lambda: ink(s.grab(), LIST) > 800, 20, "packager with its lines")
    s.settle()


def vertical_run(screen, x, y0, y1):
    """The longest run of dark pixels down column x between y0 and y1."""
    width, pixels = screen
    best = run = 0
    for y in range(y0, y1):
        i = 3 * (y * width + x)
        run = run + 1 if min(pixels[i], pixels[i + 1], pixels[i + 2]) < 110 else 0
        best = max(best, run)
    return best


def kind_picture_column(screen):
    """The left edge of the first line's kind picture: the first column with a line as tall as a page."""
    for x in range(LIST[0], LIST[0] + 80):
        if vertical_run(screen, x, FIRST_ROW_Y - 9, FIRST_ROW_Y + 9) >= 12:
            return x
    raise Failed("no kind picture on the first line")


def level_one_rows(s):
    # A line one level down has its kind picture's edge 16 pixels to the right of a member line's.
    screen = s.grab()
    column = kind_picture_column(screen) + LEVEL_STEP
    return sum(1 for row in range(16)
               if vertical_run(screen, column, FIRST_ROW_Y + row * ROW_HEIGHT - 9,
                               FIRST_ROW_Y + row * ROW_HEIGHT + 9) >= 12)


def bring_packager_forward(s):
    # The Window menu lists the children in the order made: the manager, then the packager.
    s.menu("w", "2")
    s.settle()


def focus_list(s):
    s.click((LIST[0] + 200, FIRST_ROW_Y))
    s.settle()


def select_line(s, name):
    focus_list(s)
    s.keys("Home")
    s.type(name)
    time.sleep(0.3)


def tree_steps(s):
    open_packager(s)
    if level_one_rows(s) != 0:
        raise Failed("the list opened unfolded")
    # The expander of the first line (BALANCE.ZEX uses LEDGER.MAS) unfolds it.
    s.click((EXPANDER_X, FIRST_ROW_Y))
    s.settle()
    if level_one_rows(s) != 1:
        raise Failed("a click on BALANCE.ZEX's expander did not show the one file it uses")
    s.click((EXPANDER_X, FIRST_ROW_Y))
    s.settle()
    if level_one_rows(s) != 0:
        raise Failed("a second click on the expander did not fold the line")
    s.menu("v", "e")  # Expand All
    s.settle()
    unfolded = level_one_rows(s)
    if unfolded < 4:
        raise Failed("Expand All unfolded %d lines in view" % unfolded)
    s.shot("packager_tree")
    s.menu("v", "o")  # Collapse All
    s.settle()
    s.menu("v", "t")  # Sort by Type: the .MAS members come first
    s.settle()
    s.menu("v", "s")  # Show size
    s.settle()
    s.menu("v", "c")  # Child->Parent: SALES.MAS unfolds into the procedures that name it
    s.settle()
    select_line(s, "SALES.MAS")
    s.settle()
    screen = s.grab()
    before = level_one_rows(s)
    s.menu("v", "e")
    s.settle()
    if level_one_rows(s) <= before:
        raise Failed("Child->Parent with Expand All showed no procedure under the data descriptions")
    if screen == s.grab():
        raise Failed("the view did not change")
    s.menu("v", "p")
    s.menu("v", "n")
    s.settle()


def open_twice(s):
    select_line(s, "REGIONS.ZEX")
    s.menu("f", "o")
    s.settle()
    first = s.grab()[1]
    bring_packager_forward(s)
    select_line(s, "REGIONS.ZEX")
    s.menu("f", "o")
    s.settle()
    if s.grab()[1] != first:
        raise Failed("a second Open of REGIONS.ZEX did not just bring its Task Viewer forward")


def edit_writes_back(s):
    path = os.path.join(s.apps, "PRICES.ZEX")
    before = ww.read(path)
    bring_packager_forward(s)
    select_line(s, "PRICES.ZEX")
    s.menu("f", "e")
    s.settle()
    s.keys("ctrl+End", "End", "Return")
    s.type("SET PAGE-NUM = OFF")
    s.settle()
    before_windows = set(s.windows("."))
    s.keys("ctrl+F4")
    question = wait(lambda: set(s.windows(".")) - before_windows, 10, "question of the editor's close")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+y")
    wait(lambda: ww.read(path) != before, 10, "PRICES.ZEX written back")
    if not ww.read(path).rstrip().endswith(b"SET PAGE-NUM = OFF"):
        raise Failed("PRICES.ZEX does not end with the typed line: %r" % ww.read(path)[-60:])


def make_exe(s):
    icons = os.path.join(s.folder, "icons")
    os.makedirs(icons, exist_ok=True)
    shutil.copy(os.path.join(ROOT, "tests", "fixtures", "icons", "colour4.ico"), os.path.join(icons, "KESTREL.ICO"))
    bring_packager_forward(s)
    focus_list(s)
    s.menu("f", "m")
    dialog = wait(lambda: s.window("^Make EXE File$"), 10, "Make EXE dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+p", "Home", "Return")  # up to the walk's folder
    time.sleep(0.5)
    s.type("[ic")
    s.keys("Return")
    time.sleep(0.5)
    s.keys("alt+i", "space")
    s.settle()
    s.shot("packager_make_exe")
    before = set(s.windows("."))
    s.keys("alt+o")
    told = wait(lambda: set(s.windows(".")) - before - {dialog}, 10, "the maker's closing message")
    s.x("windowactivate", "--sync", next(iter(told)))
    s.keys("Return")
    wait(lambda: not s.window("^Make EXE File$"), 10, "end of the Make EXE dialog")
    for name in ("SALES.EXE", "SALES.SET", "SALES.ICO"):
        if not os.path.exists(os.path.join(s.apps, name)):
            raise Failed("Make EXE wrote no " + name)
    if os.stat(os.path.join(s.apps, "SALES.EXE")).st_mode & 0o777 != 0o755:
        raise Failed("SALES.EXE is not mode 0755")
    listed = subprocess.run(["icotool", "-l", os.path.join(s.apps, "SALES.ICO")], capture_output=True, text=True)
    if "--width=32 --height=32 --bit-depth=4" not in listed.stdout:
        raise Failed("SALES.ICO is not the chosen 32 x 32 x 4 icon: " + listed.stdout)
    s.settle()


def add_data_and_zip(s):
    bring_packager_forward(s)
    focus_list(s)
    s.menu("e", "d")
    dialog = wait(lambda: s.window("^Add Data Files$"), 10, "Add Data Files dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("End", "Return")  # SALES.FTM, the last of the sorted list
    wait(lambda: not s.window("^Add Data Files$"), 10, "end of the Add Data Files dialog")
    s.settle()
    archive = os.path.join(s.out, "sales.ZIP")
    focus_list(s)
    s.menu("f", "c")
    dialog = wait(lambda: s.window("^Copy$"), 10, "Copy dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type(os.path.join(s.out, "sales"))
    s.settle()
    s.shot("packager_copy_files")
    s.keys("Return")
    wait(lambda: os.path.exists(archive) and not s.window("^Copy$|^Copying"), 30, "the archive")
    children = subprocess.run(["ps", "-o", "comm=", "--ppid", str(s.shell.pid)], capture_output=True,
                              text=True).stdout.split()
    if "zip" in children:
        raise Failed("the workbench started a zip program")
    if subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode != 0:
        raise Failed("unzip -t refuses the archive")
    check = subprocess.run(["python3", "-c", "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                            "print(z.testzip()); print(' '.join(z.namelist()))", archive],
                           capture_output=True, text=True).stdout.split("\n")
    if check[0] != "None" or any("/" in name for name in check[1].split()):
        raise Failed("python's zipfile: %s" % check)
    info = subprocess.run(["zipinfo", archive], capture_output=True, text=True).stdout.splitlines()
    for name in ("SALES.EXE", "zavize"):
        line = next((x for x in info if x.endswith(" " + name)), "")
        if not line.startswith("-rwxr-xr-x"):
            raise Failed("zipinfo shows %r for %s" % (line[:10], name))
    # The application's folder goes; the package runs alone from an empty folder.
    os.rename(s.apps, s.apps + ".gone")
    try:
        empty = os.path.join(s.folder, "empty")
        os.makedirs(empty)
        subprocess.run(["unzip", "-q", archive, "-d", empty], check=True)
        run = subprocess.run(["env", "-i", "PATH=/usr/bin:/bin", "./SALES.EXE"], cwd=empty, capture_output=True)
        expected = ww.read(os.path.join(ROOT, "tests", "fixtures", "reports", "REGIONS.txt"))
        if run.returncode != 0 or run.stdout != expected:
            raise Failed("SALES.EXE from the empty folder: status %d, %s" % (run.returncode, run.stderr[-200:]))
    finally:
        os.rename(s.apps + ".gone", s.apps)


def cancel_during_scan(s):
    # An application of 2,000 procedures, each calling the next, scans long enough to cancel.
    names = ["LONG%04d.ZEX" % i for i in range(2000)]
    for i, name in enumerate(names):
        with open(os.path.join(s.apps, name), "w") as f:
            f.write("EX LONG%04d\nTABLE FILE SALES\nPRINT REGION\nEND\n" % ((i + 1) % 2000))
    with open(os.path.join(s.apps, "SALES.QSN"), "w") as f:
        f.write('ZOLVA APPLICATION 1\nCOMMENT ""\nZOLPATH ""\nZOLEX ""\nZOLDATA ""\nTASKMASK "*.zex"\n'
                'DATAMASK "*.mas"\nTASK "LONG0000.ZEX"\nDATA "SALES.MAS"\nEND\n')
    ww.show_manager(s)
    s.click(ww.MANAGER_FIRST_ICON)
    s.settle()
    s.keys("Escape")
    s.settle()
    s.click(PACKAGE_BUTTON)
    scan = wait(lambda: s.window("^Packager$"), 20, "the scan dialog")
    s.x("windowactivate", "--sync", scan)
    s.keys("Escape")
    wait(lambda: not s.window("^Packager$"), 20, "end of the scan")
    s.settle()
    if ink(s.grab(), LIST) > 400:
        raise Failed("the packager stayed open after Cancel during its first scan")


STEPS = [
    ("the tree: expander, Expand All, sorts, Show size, Child->Parent", tree_steps, True),
    ("Open twice brings one Task Viewer forward", open_twice, False),
    ("Edit on a procedure writes the kept change back", edit_writes_back, False),
    ("Make EXE by keys writes SALES.EXE, .SET and .ICO", make_exe, False),
    ("Add data and Copy Files zipped: the package runs alone", add_data_and_zip, False),
    ("Cancel during the first scan closes the packager", cancel_during_scan, True),
]


def main():
    linked = subprocess.run(["ldd", os.path.join(BUILD, "bin", "zolshell")], capture_output=True, text=True).stdout
    return ww.run_walk(STEPS, "packager", checks=[("zolshell links libminizip", "libminizip" in linked)])


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
