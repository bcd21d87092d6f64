#!/usr/bin/env python3
"""The JOIN, LET and FILEDEF tools in a real X session, with keys only.

Each tool is opened from the Command menu of build/bin/zolshell (under Xvfb and openbox, on a copy
of examples/ in a scratch folder, as tests/x11/workbench_walk.py does), given one statement by keys,
and left with Exit and Yes; the session file must then hold the statement the tool wrote, text for
text. The JOIN step composes its statement in the Join dialog from the sample's SALES and PRODUCTS
descriptions, read by the engine, runs it, and a report by the joined SUPPLIER (run by Command >
Exec, printed to a PDF) must hold sqlite3's sums of the two files joined. The DEFINE step runs its
field: the Query dialog's "? DEFINE" names it in the Output window, and a report on it holds
awk's sums. A screenshot of each tool is kept in $ZOLVA_SHOTS (else <build>/x11-shots), and one of
each failed step.

    python3 tests/x11/request_tools_walk.py [build-dir [step numbers, as 1,2]]
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402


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


def exec_report(s, name, lines):
    """Writes the procedure into the applications folder, runs it by Command > Exec, prints its
    report window to a PDF and answers the PDF's text."""
    with open(os.path.join(s.apps, name), "w") as f:
        f.write(lines)
    s.menu("c", "e")  # Command > Exec...
    dialog = wait(lambda: s.window("^Exec$"), 10, "Exec dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type(name)
    s.keys("Return")
    wait(lambda: ink(s.grab(), ww.REPORT_BOX) > 600, 30, "report window with the report's lines")
    s.settle()
    text = ww.print_report(s, name)
    return text


def expect_rows(text, rows, what):
    """Each (key, number) of rows is a line of the report text: the key's words, then the number."""
    lines = [line.split() for line in text.splitlines()]
    for key, number in rows.items():
        words = key.split()
        if not any(line[:len(words)] == words and line[len(words):] == [number] for line in lines):
            raise Failed("the %s report has no line %s %s: %r" % (what, key, number, text[:600]))


def sqlite_join_sums(folder):
    """sqlite3's sums of UNITS by SUPPLIER over SALES joined to PRODUCTS on the product code."""
    script = ("CREATE TABLE p(code, name, category, price, cost, supplier, reorder);\n"
              ".import --csv PRODUCTS.FTM p\nCREATE TABLE s(line);\n.mode tabs\n.import SALES.FTM s\n"
              ".mode list\n.separator |\n"
              "SELECT p.supplier, SUM(CAST(trim(substr(s.line, 41, 5)) AS INTEGER)) FROM s JOIN p "
              "ON substr(s.line, 22, 3) = p.code GROUP BY p.supplier;\n")
    out = subprocess.run(["sqlite3", ":memory:"], input=script, cwd=folder, capture_output=True, text=True,
                         check=True).stdout
    sums = dict(line.rsplit("|", 1) for line in out.splitlines() if "|" in line)
    if len(sums) < 3:
        raise Failed("sqlite3 joined nothing: %r" % out)
    return sums


def awk_net_sums(folder):
    """awk's sums of UNITS - RETURNS by REGION over SALES; a sale whose RETURNS is blank (missing)
    gives a missing NET, which the sum leaves out."""
    program = ('substr($0,53,3) !~ /^ *$/ {r=substr($0,1,5); sub(/ +$/,"",r); n[r]+=substr($0,41,5)-substr($0,53,3)}'
               ' END {for (k in n) printf "%s|%.2f\\n", k, n[k]}')
    out = subprocess.run(["awk", program, "SALES.FTM"], cwd=folder, capture_output=True, text=True,
                         check=True).stdout
    return dict(line.split("|") for line in out.splitlines())


def output_lines(s):
    """The Output window's lines: shown by View > Output Window, all selected and copied with Edit >
    Copy, read back from the clipboard."""
    s.menu("v", "o")  # View > Output Window
    time.sleep(1)
    s.settle()
    s.keys("ctrl+a")
    s.menu("e", "c")  # Edit > Copy
    time.sleep(0.5)
    reader = "import tkinter; t = tkinter.Tk(); t.withdraw(); print(t.clipboard_get(), end='')"
    got = subprocess.run([sys.executable, "-c", reader], env=s.env, capture_output=True, text=True, timeout=20)
    return [line.rstrip() for line in got.stdout.splitlines()]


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
    s.keys("alt+r")  # the page's Run: the engine takes the JOIN
    time.sleep(1.5)
    s.settle()
    keep_changes(s, ["alt+x"])
    expect_in_session(s, "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1")
    text = exec_report(s, "BYSUPP.ZEX", "TABLE FILE SALES\nSUM UNITS BY SUPPLIER\nEND\n")
    expect_rows(text, sqlite_join_sums(s.apps), "joined")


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
    s.keys("alt+r")  # the editor's Run: the engine takes the DEFINE FILE block
    time.sleep(1.5)
    s.settle()
    keep_changes(s, ["alt+x"])
    for wanted in ("DEFINE FILE SALES", "NET/D12.2=UNITS - RETURNS;"):
        expect_in_session(s, wanted)
    s.menu("c", "u", "q")  # Command > Utilities > Query...
    dialog = wait(lambda: s.window("^Query Subjects$"), 10, "Query Subjects dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type("DEFINE")  # the list finds the subject by its name
    s.keys("Return")
    wait(lambda: not s.window("^Query Subjects$"), 10, "the Query Subjects dialog to close")
    time.sleep(1.5)
    lines = output_lines(s)
    if not any(line.split()[:2] == ["NET", "D12.2"] for line in lines):
        raise Failed("the Output window's ? DEFINE names no NET: %r" % lines[-12:])
    s.shot("tools_define_output")
    text = exec_report(s, "BYNET.ZEX", "TABLE FILE SALES\nSUM NET BY REGION\nEND\n")
    expect_rows(text, awk_net_sums(s.apps), "NET")


STEPS = [
    ("JOIN tool: New in the Join dialog, SALES PRODUCT to PRODUCTS PROD_CODE as J1, Run, Exit with Yes; "
     "UNITS by SUPPLIER are sqlite3's join", join_tool),
    ("LET tool: TOTAL = SUM UNITS, Exit with Yes", let_tool),
    ("FILEDEF tool: OUT to a disk file with a blank in its name, Exit with Yes", filedef_tool),
    ("DEFINE tool: SALES chosen, NET/D12.2 = UNITS - RETURNS, Run, Exit with Yes; ? DEFINE names NET; "
     "NET by REGION are awk's sums", define_tool),
]


def main():
    return ww.run_walk([(title, step, True) for title, step in STEPS], "request_tools")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
