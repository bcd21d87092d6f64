#!/usr/bin/env python3
"""The data browser in a real X session, with keys and clicks only.

Runs build/bin/zolshell under Xvfb and openbox (on a copy of examples/ in a scratch folder, as
tests/x11/workbench_walk.py does) with Browser=1 in [Shell], so the workbench has its BROWSE
button. The button opens the browser's open dialog: SALES, the layout "<none>", Multiple Record.
Keys go to the third record's UNITS, type a new count and leave the row; the question whether
the change is saved is answered Yes and the browser is left with File > Exit. The data file must
then differ from the sample's in the bytes of that one field only (cmp -l), and zavize's
REGIONS.ZEX must total the new count. Then the same on the ZOLVA database SALESDB that zavize
holds from SALES: sqlite3 finds the file whole and that one row changed, and a report on SALESDB
totals the new count. Then the refusals: REGION MID brings up the Select list of EAST, WEST,
NORTH and SOUTH and Cancel keeps the file as it was; on EMPLOYEE (a layout file that shows its
four grids) a JOBCODE missing from JOBS is refused with a message, and the file stays whole. The
single-record view steps with Next and Previous and saves an edit of the second record's UNITS
(only those bytes change). Under AutoLoad ON, OFF and SINGLE a department fills its employees, and
ON alone fills the first employee's pay; a click on an employee fills it in any mode. Opened from
SALES's Application Viewer, the open dialog lists the application's own masters; the filter
REGION EQ 'EAST' is set and the layout saved with Save As: python3's configparser reads the
file, and after a restart of the workbench the layout brings back the filter, the viewer kind and
the grid's place (saved again, it holds the same). A screenshot
of the browser is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of each failed step.

    python3 tests/x11/browser_walk.py [build-dir [step numbers, as 1,2]]
"""

import configparser
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, wait  # noqa: E402

BUILD, ROOT = ww.BUILD, ww.ROOT

# SALES.FTM: records of 55 characters and a line end; UNITS at characters 41-45 (I5 in A5).
RECORD, UNITS_AT, UNITS_WIDTH = 56, 40, 5
THIRD = 2
UNITS_COLUMN = 6  # REGION, STORE_CODE, CITY, PRODUCT, CATEGORY, SALE_DATE, then UNITS
NEW_UNITS = 777
# The BROWSE button of the workbench's bar, the last of its tool buttons (Browser=1).
BROWSE_BUTTON = (336, 53)
# In the browser's open dialog, below its top edge: the first line of the list of masters.
DIALOG_FIRST_MASTER = 38
# The workbench's Previous and Next buttons while the browser is active.
PREVIOUS_BUTTON, NEXT_BUTTON = (433, 53), (465, 53)
# The single-record view of SALES: UNITS' value.
SINGLE_UNITS = (617, 325)
# EMPLOYEE under the layout below: DEPT's rows (from the first), EMPLOYEE's first EMP_ID cell and
# its rows, the data areas of EMPLOYEE, PAYREC (below its first row, where the empty grid has its
# new-record row) and JOBSEG, and the Options menu's AutoLoad items.
FOUR_GRIDS = ("[VIEW]\nMasterFile=EMPLOYEE\nDescription=All four grids\n[GRIDS]\n"
              " DEPT=1,-1,-1,-1,-1,0,0,560,260\n EMPLOYEE=1,-1,-1,-1,-1,0,260,560,560\n"
              " PAYREC=1,-1,-1,-1,-1,560,0,1100,260\n JOBSEG=1,-1,-1,-1,-1,560,260,1100,560\n")
DEPT_ROW, EMPLOYEE_ROW, ROW_STEP = (170, 143), (157, 402), 18.1
EMPLOYEE_CELLS, PAYREC_CELLS, JOBSEG_CELLS = (115, 395, 555, 627), (630, 156, 955, 340), (630, 395, 1100, 620)
AUTOLOAD_ITEMS = {"ON": (150, 138), "OFF": (150, 160), "SINGLE": (150, 182)}
FILTER_ITEM = (150, 94)
# In the record filter dialog, from its place: OK.
FILTER_OK = (175, 220)


class BrowserDisplay(ww.Display):
    """The display of the walk: the workbench it starts has Browser=1 in [Shell]."""

    def spawn(self, argv, folder, env, **options):
        if os.path.basename(argv[0]) == "zolshell":
            ini = os.path.join(env["ZOLVA_WINDIR"], "ZAVIZE.INI")
            text = ww.read(ini).decode("latin-1")
            with open(ini, "w") as f:
                f.write(text.replace("[Shell]\n", "[Shell]\nBrowser=1\n", 1))
        return super().spawn(argv, folder, env, **options)


ww.Display = BrowserDisplay


def regions_total(folder):
    """The grand total line of REGIONS.ZEX run by zavize on the folder's files."""
    out = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "REGIONS.ZEX"], cwd=folder,
                         env=dict(os.environ, ZOLPATH=folder), capture_output=True, text=True).stdout
    grand = [line.split() for line in out.splitlines() if line.split()[:1] == ["TOTAL"]]
    if not grand:
        raise Failed("REGIONS.ZEX printed no TOTAL line: %r" % out[-400:])
    return grand[-1]


def number(word):
    return int(float(word.replace(",", "")))



def open_browser(s, master="SALES", layout=0, single=False):
    """The open dialog by the BROWSE button: the master, the layout file that many lines below
    "<none>", and the viewer kind."""
    ww.show_manager(s)
    s.click((150, 80))  # the manager's title bar
    ww.choose(s, ww.MANAGER_FIRST_ICON)  # the SALES application
    s.click(BROWSE_BUTTON)
    dialog = wait(lambda: s.window("^Browser$"), 10, "the browser's open dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("alt+p")  # every master along the application's path
    s.settle()
    x, y, _, _ = s.geometry(dialog)
    s.click((x + 60, y + DIALOG_FIRST_MASTER))  # the first master of the list
    s.type(master)  # the list finds the master by its name
    time.sleep(0.3)
    if layout:
        s.keys("alt+f", *(["Down"] * layout))
    if single:
        s.keys("alt+s")
    s.settle()
    s.shot("browser_open_dialog")
    s.keys("Return")  # "<none>" and Multiple Record are the dialog's own choices
    wait(lambda: not s.window("^Browser$"), 10, "the open dialog to close")
    time.sleep(1)
    s.settle()


def edit_third_units(s):
    original = ww.read(os.path.join(ROOT, "examples", "SALES.FTM"))
    old_units = int(original[THIRD * RECORD + UNITS_AT:THIRD * RECORD + UNITS_AT + UNITS_WIDTH])
    before_total = regions_total(os.path.join(ROOT, "examples"))
    open_browser(s)
    s.keys("Down", "Down")
    s.keys(*(["Right"] * UNITS_COLUMN))
    s.type(str(NEW_UNITS))
    s.keys("Return")
    s.settle()
    s.shot("browser_edited")
    before = set(s.windows("."))
    s.keys("Down")  # leaving the row asks whether the change is saved
    question = wait(lambda: set(s.windows(".")) - before, 10, "the question whether the change is saved")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+y")
    wait(lambda: not (set(s.windows(".")) - before), 10, "the question to close")
    s.settle()
    s.shot("browser_saved")
    s.menu("f", "x")  # the browser's File > Exit
    time.sleep(1)
    s.settle()
    saved = os.path.join(s.apps, "SALES.FTM")
    out = subprocess.run(["cmp", "-l", os.path.join(ROOT, "examples", "SALES.FTM"), saved], capture_output=True,
                         text=True)
    changed = [int(line.split()[0]) - 1 for line in out.stdout.splitlines() if line.strip()]
    first = THIRD * RECORD + UNITS_AT
    if not changed:
        raise Failed("SALES.FTM is unchanged after the save: %s" % out.stderr.strip())
    if any(b < first or b >= first + UNITS_WIDTH for b in changed) or os.path.getsize(saved) != len(original):
        raise Failed("bytes outside the third record's UNITS changed: %r (%s)" % (changed[:12], out.stderr.strip()))
    wanted = ("%*d" % (UNITS_WIDTH, NEW_UNITS)).encode()
    got = ww.read(saved)[first:first + UNITS_WIDTH]
    if got != wanted:
        raise Failed("the third record's UNITS hold %r, not %r" % (got, wanted))
    after_total = regions_total(s.apps)
    grown = [number(a) - number(b) for a, b in zip(after_total[1:], before_total[1:])]
    if NEW_UNITS - old_units not in grown:
        raise Failed("REGIONS.ZEX's total did not grow by %d: %r, then %r" % (NEW_UNITS - old_units,
                                                                           before_total, after_total))


def leave_browser(s):
    """File > Exit, saying No to a question about an unsaved record."""
    before = set(s.windows("."))
    s.menu("f", "x")
    time.sleep(1)
    s.answer_prompts(before)
    s.settle()


def unchanged(s, name):
    run = subprocess.run(["cmp", os.path.join(ROOT, "examples", name), os.path.join(s.apps, name)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise Failed("%s changed: %s" % (name, (run.stdout + run.stderr).strip()))


def refusals(s):
    open_browser(s)
    s.type("MID")
    s.keys("Return")
    s.settle()
    s.keys("Down")  # leaving the cell checks the value against REGION's list
    select = wait(lambda: s.window("^Select a value for REGION$"), 10, "the Select list of REGION's values")
    s.x("windowactivate", "--sync", select)
    s.settle()
    s.shot("browser_select")
    s.keys("Escape")
    wait(lambda: not s.window("^Select a value for REGION$"), 10, "the Select list to close")
    s.keys("Escape")  # the edit is dropped
    leave_browser(s)
    unchanged(s, "SALES.FTM")

    # The browser opens again after Exit, here on EMPLOYEE with its four grids shown.
    with open(os.path.join(s.apps, "FOURGRID.BRW"), "w") as f:
        f.write(FOUR_GRIDS)
    open_browser(s, "EMPLOYEE", layout=1)
    s.click(EMPLOYEE_ROW)
    s.settle()
    s.keys("Right", "Right", "Right", "Right")  # EMP_ID, LAST_NAME, FIRST_NAME, HIRE_DATE, JOBCODE
    s.type("ZZZ")
    s.keys("Return")
    s.settle()
    before = set(s.windows("."))
    s.keys("Down")
    message = next(iter(wait(lambda: set(s.windows(".")) - before, 10, "the refusal of JOBCODE ZZZ")))
    s.x("windowactivate", "--sync", message)
    s.settle()
    s.shot("browser_jobcode_refused")
    s.keys("Return")
    wait(lambda: message not in s.windows("."), 10, "the refusal to close")
    s.keys("Escape")
    leave_browser(s)
    unchanged(s, "EMPLOYEE.FTM")
    if s.shell.poll() is not None:
        raise Failed("the workbench ended with status %s" % s.shell.returncode)


def single_record_view(s):
    original = ww.read(os.path.join(ROOT, "examples", "SALES.FTM"))
    open_browser(s, single=True)
    s.shot("browser_single")
    for button in (NEXT_BUTTON, NEXT_BUTTON, PREVIOUS_BUTTON):  # to the second record
        s.click(button)
        s.settle()
    s.click(SINGLE_UNITS)
    s.keys("ctrl+a")
    s.type("55")
    before = set(s.windows("."))
    s.click(NEXT_BUTTON)  # leaving the record asks whether the change is saved
    question = next(iter(wait(lambda: set(s.windows(".")) - before, 10, "the question whether the change is saved")))
    s.x("windowactivate", "--sync", question)
    s.keys("alt+y")
    wait(lambda: question not in s.windows("."), 10, "the question to close")
    s.settle()
    leave_browser(s)
    saved = ww.read(os.path.join(s.apps, "SALES.FTM"))
    changed = [i for i in range(min(len(saved), len(original))) if saved[i] != original[i]]
    first = RECORD + UNITS_AT
    if len(saved) != len(original) or not changed or any(i < first or i >= first + UNITS_WIDTH for i in changed):
        raise Failed("bytes other than the second record's UNITS changed: %r" % changed[:12])
    if saved[first:first + UNITS_WIDTH] != b"   55":
        raise Failed("the second record's UNITS hold %r" % saved[first:first + UNITS_WIDTH])


def rows_with_ink(screen, box, first_centre, step, most=12):
    x0, _, x1, _ = box
    rows = 0
    for i in range(most):
        y = int(first_centre + i * step)
        if ww.ink(screen, (x0, y - 5, x1, y + 5)) < 20:
            break
        rows += 1
    return rows


def employees_of_each_department(s):
    lines = ww.read(os.path.join(ROOT, "examples", "EMPLOYEE.FTM")).decode("latin-1").splitlines()
    counts = []
    for line in lines:
        if line.startswith("D"):
            counts.append(0)
        elif line.startswith("E"):
            counts[-1] += 1
    with open(os.path.join(s.apps, "FOURGRID.BRW"), "w") as f:
        f.write(FOUR_GRIDS)
    open_browser(s, "EMPLOYEE", layout=1)
    # Each mode on another department: its employees come; its first employee's pay only under ON.
    for row, mode in ((2, "ON"), (3, "OFF"), (4, "SINGLE")):
        s.keys("alt+o")
        time.sleep(0.4)
        s.click(AUTOLOAD_ITEMS[mode])
        s.settle()
        s.click((DEPT_ROW[0], int(DEPT_ROW[1] + (row - 1) * ROW_STEP)))
        s.settle()
        screen = s.grab()
        s.shot("browser_employee_autoload_%s" % mode.lower())
        employees = rows_with_ink(screen, EMPLOYEE_CELLS, EMPLOYEE_ROW[1], ROW_STEP)
        if employees != counts[row - 1]:
            raise Failed("AutoLoad %s: department %d shows %d employees, not %d" % (mode, row, employees,
                                                                                     counts[row - 1]))
        pay = ww.ink(screen, PAYREC_CELLS)
        if (pay > 50) != (mode == "ON"):
            raise Failed("AutoLoad %s: the first employee's pay is %s" % (mode, "shown" if pay > 50 else "empty"))
    # A click on an employee fills its pay and its job in any mode.
    s.click((EMPLOYEE_ROW[0], int(EMPLOYEE_ROW[1] + ROW_STEP)))
    s.settle()
    screen = s.grab()
    if ww.ink(screen, PAYREC_CELLS) <= 50 or ww.ink(screen, JOBSEG_CELLS) <= 50:
        raise Failed("a click on an employee under AutoLoad SINGLE does not show its pay and job")
    s.shot("browser_employee")
    leave_browser(s)
    unchanged(s, "EMPLOYEE.FTM")


def save_layout_as(s, name, description):
    s.menu("f", "a")  # File > Save As...
    dialog = wait(lambda: s.window("^Browser$"), 10, "the browser's save dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type(name)
    s.keys("alt+d")
    s.type(description)
    s.keys("Return")
    wait(lambda: not s.window("^Browser$"), 10, "the save dialog to close")
    s.settle()
    path = os.path.join(s.apps, name + ".BRW")
    if not os.path.exists(path):
        found = [os.path.join(d, f) for d, _, files in os.walk(s.folder) for f in files if f.upper().endswith(".BRW")]
        raise Failed("Save As wrote no %s.BRW in the application's folder (layout files: %r)" % (name, found))
    layout = configparser.ConfigParser(interpolation=None)
    try:
        layout.read(path, encoding="latin-1")
    except configparser.Error as error:
        raise Failed("configparser does not read %s.BRW: %s" % (name, error))
    return layout


def filter_saved_and_restored(s):
    ww.open_sales_viewer(s)
    s.click(BROWSE_BUTTON)
    dialog = wait(lambda: s.window("^Browser$"), 10, "the browser's open dialog")
    s.x("windowactivate", "--sync", dialog)
    s.settle()
    # The application's own list: SALES is found there without the path.
    x, y, _, _ = s.geometry(dialog)
    s.click((x + 60, y + DIALOG_FIRST_MASTER))
    s.type("SALES")
    time.sleep(0.3)
    s.shot("browser_open_from_viewer")
    s.keys("Return")
    wait(lambda: not s.window("^Browser$"), 10, "the open dialog to close")
    s.settle()
    s.keys("alt+o")
    time.sleep(0.4)
    s.click(FILTER_ITEM)
    wait(lambda: s.window("^Record Filtering$"), 10, "the record filter dialog")
    s.x("windowactivate", "--sync", s.window("^Record Filtering$"))
    s.type("REGION EQ 'EAST'")
    s.shot("browser_filter")
    s.click(relative_to(s, "^Record Filtering$", FILTER_OK))
    wait(lambda: not s.window("^Record Filtering$"), 10, "the record filter dialog to close")
    s.settle()
    s.shot("browser_filtered")
    first = save_layout_as(s, "EAST", "East only")
    wanted = {"masterfile": "SALES", "multirecordviewer": "1", "description": "East only"}
    view = dict(first["VIEW"]) if first.has_section("VIEW") else {}
    if any(view.get(k) != v for k, v in wanted.items()) or not first.has_section("GRIDS") or \
            dict(first["FILTERS"]) != {"count": "1", "_filter_0": "REGION EQ 'EAST'"}:
        raise Failed("EAST.BRW does not hold the layout: %r" % {n: dict(first[n]) for n in first.sections()})
    leave_browser(s)

    # The workbench again, from its own settings: the layout brings everything back.
    ww.stop(s.shell)
    with open(os.path.join(s.folder, "zolshell-again.log"), "w") as log:
        s.shell = subprocess.Popen([os.path.join(BUILD, "bin", "zolshell")], stdout=log, stderr=subprocess.STDOUT,
                                   env=s.env, cwd=s.apps)
    wait(lambda: s.window("^ZOLVA Workbench"), 20, "the workbench again")
    s.settle()
    open_browser(s, layout=1)
    s.shot("browser_restored")
    again = save_layout_as(s, "EAST2", "East only")
    for section in ("VIEW", "FILTERS", "GRIDS"):
        if dict(again[section]) != dict(first[section]):
            raise Failed("after a restart the layout's %s is %r, not %r" % (section, dict(again[section]),
                                                                            dict(first[section])))
    leave_browser(s)
    unchanged(s, "SALES.FTM")


def relative_to(s, window, offset):
    x, y, _, _ = s.geometry(s.window(window))
    return x + offset[0], y + offset[1]


HOLD_DATABASE = ("TABLE FILE SALES\n"
                 "PRINT STORE_CODE CITY PRODUCT CATEGORY SALE_DATE UNITS UNIT_PRICE RETURNS\n"
                 "BY REGION\n"
                 "ON TABLE HOLD AS SALESDB FORMAT ZOLVA\n"
                 "END\n")
# The browser shows a database segment's instances in key order.
THIRD_INSTANCE = 'SELECT "#instance", UNITS FROM S ORDER BY "#parent", REGION, "#instance" LIMIT 1 OFFSET 2'


def sqlite(path, sql):
    run = subprocess.run(["sqlite3", path, sql], capture_output=True, text=True)
    if run.returncode != 0:
        raise Failed("sqlite3 refused %r: %s" % (sql, run.stderr.strip()))
    return run.stdout.strip()


def units_total(folder, master):
    out = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "-"], cwd=folder, input="TABLE FILE %s\nSUM UNITS\nEND\n"
                         % master, env=dict(os.environ, ZOLPATH=folder), capture_output=True, text=True).stdout
    figures = [word for line in out.splitlines() if "RECORDS=" not in line and "PAGE" not in line
               for word in line.split() if word.replace(",", "").isdigit()]
    if not figures:
        raise Failed("TABLE FILE %s printed no sum: %r" % (master, out[-400:]))
    return number(figures[-1])


def edit_database_units(s):
    with open(os.path.join(s.apps, "MAKEDB.ZEX"), "w") as f:
        f.write(HOLD_DATABASE)
    subprocess.run([os.path.join(BUILD, "bin", "zavize"), "MAKEDB.ZEX"], cwd=s.apps,
                   env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True, check=True)
    database = os.path.join(s.apps, "SALESDB.ZOL")
    if not os.path.exists(database):
        raise Failed("zavize made no SALESDB.ZOL")
    instance, old_units = (int(v) for v in sqlite(database, THIRD_INSTANCE).split("|"))
    dump_before = sqlite(database, ".dump").splitlines()
    open_browser(s, "SALESDB")
    s.keys("Down", "Down")
    s.keys(*(["Right"] * UNITS_COLUMN))
    s.type(str(NEW_UNITS))
    s.keys("Return")
    s.settle()
    before = set(s.windows("."))
    s.keys("Down")
    question = wait(lambda: set(s.windows(".")) - before, 10, "the question whether the change is saved")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+y")
    wait(lambda: not (set(s.windows(".")) - before), 10, "the question to close")
    s.settle()
    s.shot("browser_database")
    s.menu("f", "x")
    time.sleep(1)
    s.settle()
    if sqlite(database, "PRAGMA integrity_check") != "ok":
        raise Failed("SALESDB.ZOL fails its integrity check")
    now = sqlite(database, 'SELECT UNITS FROM S WHERE "#instance" = %d' % instance)
    if now != str(NEW_UNITS):
        raise Failed("the third instance's UNITS hold %r, not %d" % (now, NEW_UNITS))
    changed = set(sqlite(database, ".dump").splitlines()) ^ set(dump_before)
    if len(changed) != 2:
        raise Failed("more than the one row changed: %r" % sorted(changed)[:4])
    wanted = units_total(os.path.join(ROOT, "examples"), "SALES") + NEW_UNITS - old_units
    if units_total(s.apps, "SALESDB") != wanted:
        raise Failed("TABLE FILE SALESDB does not total %d" % wanted)


STEPS = [
    ("BROWSE: SALES with <none>, keys change the third record's UNITS, Yes to save, Exit; only those "
     "bytes differ and REGIONS.ZEX totals the new count", edit_third_units, True),
    ("BROWSE: the ZOLVA database SALESDB, keys change the third instance's UNITS, Yes to save; sqlite3 finds "
     "that one row changed and the file whole, and a report totals the new count", edit_database_units, True),
    ("Select refuses REGION MID (EAST, WEST, NORTH, SOUTH) and EMPLOYEE refuses a JOBCODE missing from JOBS; "
     "the browser opens again after Exit, and both files stay whole", refusals, True),
    ("the single-record view: Next, Next, Previous, the second record's UNITS changed and saved; only those "
     "bytes differ", single_record_view, True),
    ("EMPLOYEE's grids under AutoLoad ON, OFF and SINGLE: a department fills its employees, ON also the first "
     "employee's pay, and a click on an employee fills its pay and job", employees_of_each_department, True),
    ("from SALES's viewer: the filter REGION EQ 'EAST', Save As, configparser reads the layout; after a restart "
     "the layout restores the filter, the viewer kind and the placement", filter_saved_and_restored, True),
]


def main():
    return ww.run_walk(STEPS, "browser")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
