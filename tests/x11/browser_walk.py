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
totals the new count. A screenshot of the browser is kept in $ZOLVA_SHOTS (else
<build>/x11-shots), and one of each failed step.

    python3 tests/x11/browser_walk.py [build-dir [step numbers, as 1,2]]
"""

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



def open_browser(s, master="SALES"):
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
]


def main():
    return ww.run_walk(STEPS, "browser")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
