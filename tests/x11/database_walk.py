#!/usr/bin/env python3
"""The Rebuild dialog on a ZOLVA database in a real X session, with keys only.

On a copy of examples/ in a scratch folder (as tests/x11/workbench_walk.py does), zavize first
holds every SALES record FORMAT ZOLVA as SALESDB.ZOL. Then build/bin/zolshell (under Xvfb and
openbox) opens Command > Utilities > Rebuild, Check is chosen by the arrow keys, SALESDB typed and
OK pressed: the Output Window shows the check's counts, read back through Edit > Copy from the
clipboard (xclip): 432 instances and the check complete. A screenshot of each failed step is kept in
$ZOLVA_SHOTS (else <build>/x11-shots), and one of the Output Window in any case.

    python3 tests/x11/database_walk.py [build-dir [step numbers, as 1,2]]
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, wait  # noqa: E402

BUILD = ww.BUILD

HOLD = ("TABLE FILE SALES\n"
        "PRINT STORE_CODE CITY PRODUCT CATEGORY SALE_DATE UNITS UNIT_PRICE RETURNS\n"
        "BY REGION\n"
        "ON TABLE HOLD AS SALESDB FORMAT ZOLVA\n"
        "END\n")


def hold_database(s):
    with open(os.path.join(s.apps, "MAKEDB.ZEX"), "w") as f:
        f.write(HOLD)
    subprocess.run([os.path.join(BUILD, "bin", "zavize"), "MAKEDB.ZEX"], cwd=s.apps,
                   env=dict(os.environ, ZOLPATH=s.apps, TEMP=s.out), capture_output=True, check=True)
    os.remove(os.path.join(s.apps, "MAKEDB.ZEX"))
    if not os.path.exists(os.path.join(s.apps, "SALESDB.ZOL")):
        raise Failed("zavize made no SALESDB.ZOL")


def rebuild(s, moves):
    """Command > Utilities > Rebuild; the function `moves` arrow presses below the first; the file
    SALESDB; OK."""
    s.menu("c", "u", "r")
    dialog = wait(lambda: s.window("^Rebuild$"), 10, "Rebuild dialog")
    s.x("windowactivate", "--sync", dialog)
    s.settle()
    for _ in range(3):
        s.keys("Up")  # the first function, Rebuild a disorganized file (the dialog keeps the last one)
    for _ in range(moves):
        s.keys("Down")
    s.keys("Tab")  # Filename
    s.keys("ctrl+a")
    s.type("SALESDB")
    s.keys("Return")
    wait(lambda: not s.window("^Rebuild$"), 10, "the Rebuild dialog closed")


# A point inside the Output Window's lines, where it opens below the Application Manager.
OUTPUT_LINES = (300, 700)


def output_text(s, name, wanted):
    """The Output Window's lines once one holds wanted: all selected, copied by Edit > Copy and read
    from the clipboard by xclip."""
    def copied():
        s.click(OUTPUT_LINES)
        s.keys("ctrl+a")
        s.menu("e", "c")  # Edit > Copy
        time.sleep(0.3)
        text = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env, capture_output=True,
                              text=True).stdout
        return text if wanted in text else None
    text = wait(copied, 30, "Output Window lines holding %r" % wanted)
    s.shot(name)
    return text


def check_counts_the_database(s):
    hold_database(s)
    rebuild(s, 3)  # Check the integrity of a file
    text = output_text(s, "database_rebuild_check", "CHECK COMPLETE")
    if " 432 INSTANCES" not in text:
        raise Failed("the Output Window shows no count of SALESDB's 432 records: %r" % text[:300])


STEPS = [
    ("Rebuild: Check on SALESDB counts 432 instances", check_counts_the_database, True),
]


def main():
    return ww.run_walk(STEPS, "database")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
