#!/usr/bin/env python3
"""The README's workbench steps in a real X session, with keys and clicks only.

Runs build/bin/zolshell under Xvfb and openbox from a fresh settings folder on a copy of examples/,
in a scratch folder that is removed at the end. Each step acts through xdotool and is checked from
the files it must change, the top-level window names and the screen's pixels; a screenshot of each
failed step is kept in $ZOLVA_SHOTS (else <build>/x11-shots). Prints one line per step and exits 1
when a step failed.

    python3 tests/x11/workbench_walk.py [build-dir]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SHOTS = os.environ.get("ZOLVA_SHOTS") or os.path.join(BUILD, "x11-shots")
SCREEN = (1280, 1024)

# Where things are on the 1280x1024 screen with the frame maximised: the children's area below
# the toolbar, the manager's first icon at its default place, the viewer's first icon at the
# viewer's default place, an icon's glyph below its child's top edge, and the rows of icons.
MDI_TOP, MDI_BOTTOM = 70, 993
MANAGER_FIRST_ICON = (24, 108)
MANAGER_MINIMISED = (40, 983)
VIEWER_FIRST_ICON = (358, 131)
GLYPH_BELOW_TOP, ROW_STEP = 61, 57
# In the Options dialog, from its top left corner: the Expert button and the retrieval limit.
OPTIONS_EXPERT = (29, 241)
OPTIONS_LIMIT = (412, 395)


class Failed(Exception):
    pass


class Display:
    """Xvfb on a free display number, with openbox."""

    def __init__(self):
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="zolva-x11-")
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                   self.scratch, None, pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise Failed("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.display)
        self.spawn(["openbox"], self.scratch, env)
        wait(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                   capture_output=True, text=True).stdout, 10, "window manager")

    def spawn(self, argv, folder, env, **options):
        with open(os.path.join(folder, os.path.basename(argv[0]) + ".log"), "w") as log:
            process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=env, **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        shutil.rmtree(self.scratch, ignore_errors=True)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """One run of the workbench from a fresh settings folder on a fresh copy of examples/."""

    def __init__(self, display):
        self.folder = os.path.join(display.scratch, "walk")
        shutil.rmtree(self.folder, ignore_errors=True)
        self.apps = os.path.join(self.folder, "examples")
        self.out = os.path.join(self.folder, "out")
        shutil.copytree(os.path.join(ROOT, "examples"), self.apps)
        folders = {name: os.path.join(self.folder, name) for name in ("win", "home", "config", "tmp")}
        for folder in list(folders.values()) + [self.out]:
            os.makedirs(folder)
        self.ini = os.path.join(folders["win"], "ZAVIZE.INI")
        with open(self.ini, "w") as f:
            f.write("[Shell]\nQSNPath=%s/\n" % self.apps)
        self.env = dict(os.environ, DISPLAY=display.display, HOME=folders["home"], XDG_CONFIG_HOME=folders["config"],
                        TMPDIR=folders["tmp"], ZOLVA_WINDIR=folders["win"], ZOLPATH=self.apps)
        for name in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "ZOLHELP"):
            self.env.pop(name, None)
        self.shell = display.spawn([os.path.join(BUILD, "bin", "zolshell")], self.folder, self.env, cwd=self.apps)
        self.frame = wait(lambda: self.window("^ZOLVA Workbench"), 20, "workbench frame")
        self.settle()

    def close(self):
        stop(self.shell)
        return self.shell.returncode

    # xdotool and the screen.
    def x(self, *args):
        run = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        return run.stdout.strip()

    def windows(self, pattern):
        ids = self.x("search", "--onlyvisible", "--name", pattern).split()
        return {i: self.x("getwindowname", i) for i in ids}

    def window(self, pattern):
        found = self.windows(pattern)
        return next(iter(found), None)

    def geometry(self, window):
        text = self.x("getwindowgeometry", window)
        x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", text).groups())
        w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", text).groups())
        return x, y, w, h

    def keys(self, *names):
        for name in names:
            self.x("key", "--clearmodifiers", name)
            time.sleep(0.15)

    def type(self, text):
        self.x("type", "--delay", 5, "--", text)

    def click(self, point, count=1):
        self.x("mousemove", point[0], point[1])
        self.x("click", "--repeat", count, "--delay", 90, 1)
        time.sleep(0.2)

    def menu(self, alt, *keys):
        self.keys("alt+" + alt)
        time.sleep(0.4)
        self.keys(*keys)

    def grab(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not header or header.group(3) != b"255":
            raise Failed("no screenshot of 8-bit samples")
        return int(header.group(1)), data[header.end():]

    def settle(self, timeout=10):
        """Waits until the screen stays the same for a second."""
        last, same = None, 0
        end = time.time() + timeout
        while time.time() < end and same < 3:
            screen = self.grab()[1]
            same = same + 1 if screen == last else 0
            last = screen
            time.sleep(0.3)

    def shot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env)
        return path

    def answer_prompts(self, before):
        """Says No to the questions a close asks (save the session, save the changes)."""
        for _ in range(3):
            new = set(self.windows(".")) - before
            if not new:
                return
            self.x("windowactivate", "--sync", next(iter(new)))
            self.keys("alt+n")
            time.sleep(0.5)


def wait(condition, timeout, what):
    end = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.time() > end:
            raise Failed("no " + what + " within %g s" % timeout)
        time.sleep(0.2)


def ink(screen, box):
    """The pixels of a box dark enough to be the lines of an icon or text."""
    width, pixels = screen
    x0, y0, x1, y1 = box
    count = 0
    for y in range(max(y0, 0), min(y1, SCREEN[1])):
        row = pixels[3 * (y * width + x0):3 * (y * width + x1)]
        count += sum(1 for i in range(0, len(row), 3) if min(row[i], row[i + 1], row[i + 2]) < 150)
    return count


def icons_on_row(screen, y, x0, x1):
    """The centres of the icon glyphs crossing line y between x0 and x1."""
    width, pixels = screen
    centres, start, gap = [], None, 0
    for x in range(x0, x1):
        i = 3 * (y * width + x)
        drawn = min(pixels[i], pixels[i + 1], pixels[i + 2]) < 200
        if drawn:
            start = x if start is None else start
            gap = 0
        elif start is not None:
            gap += 1
            if gap > 30:
                centres.append((start + x - gap) // 2)
                start, gap = None, 0
    if start is not None:
        centres.append((start + x1) // 2)
    return centres


def read(path):
    with open(path, "rb") as f:
        return f.read()


def qsn_tasks(s, name):
    return re.findall(r'^TASK "([^"]*)"', read(os.path.join(s.apps, name)).decode("cp437"), re.M)


def box_around(point, half=14):
    return point[0] - half, point[1] - half, point[0] + half, point[1] + half


# What several steps start from, done as a user would.

def show_manager(s):
    if ink(s.grab(), box_around(MANAGER_FIRST_ICON)) < 40:
        s.click(MANAGER_MINIMISED, 2)
        s.settle()


def choose(s, point):
    """Chooses an icon with a click (at the Novice level the click's menu is closed again)."""
    before = s.grab()[1]
    s.click(point)
    s.settle()
    if s.grab()[1] != before:
        s.keys("Escape")
        s.settle()


def open_sales_viewer(s):
    show_manager(s)
    s.click((150, 80))
    choose(s, MANAGER_FIRST_ICON)
    s.keys("Return")
    s.settle()


def open_wyd(s, path):
    s.click((150, 80))
    s.menu("c", "w")
    dialog = wait(lambda: s.window("^Open"), 10, "Open dialog of WYD")
    s.x("windowactivate", "--sync", dialog)
    s.keys("ctrl+a")
    s.type(path)
    s.keys("Return")
    wait(lambda: not s.window("^Open"), 10, "WYD window (the Open dialog stays)")
    s.settle()


def open_options(s):
    s.click((150, 80))
    s.menu("w", "o")
    dialog = wait(lambda: s.window("Options$"), 10, "Options dialog")
    s.x("windowactivate", "--sync", dialog)
    s.settle()
    return dialog, s.geometry(dialog)


# The steps, in the order a newcomer takes them.

def manager_shown(s):
    if ink(s.grab(), box_around(MANAGER_FIRST_ICON)) < 40:
        raise Failed("the Application Manager's icons are not on the screen at the first start")


def double_click_opens_viewer(s):
    show_manager(s)
    s.click(MANAGER_FIRST_ICON, 2)
    try:
        wait(lambda: ink(s.grab(), box_around(VIEWER_FIRST_ICON)) > 40, 5, "viewer of SALES")
    except Failed:
        raise Failed("a double-click on SALES at the default level opened no viewer")


REPORT_BOX = (10, 150, 380, 600)


def run_shows_report(s):
    show_manager(s)
    s.click((150, 80))  # the manager's title bar: the manager is active, SALES chosen
    s.menu("f", "r")
    wait(lambda: ink(s.grab(), REPORT_BOX) > 3000, 30, "report window with the report's lines")
    s.settle()


def print_to_pdf(s, name):
    """Prints the report window shown (Ctrl+P) into <out>/<name>.pdf and answers its path."""
    pdf = os.path.join(s.out, name + ".pdf")
    s.click((200, 300))
    s.keys("ctrl+p")
    dialog = wait(lambda: s.window("PDF|Print"), 10, "print dialog")
    s.x("windowactivate", "--sync", dialog)
    s.keys("ctrl+a")
    s.type(pdf)
    s.keys("Return")
    wait(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0 and not s.window("PDF|Print"), 20, "PDF file")
    time.sleep(0.5)
    return pdf


def pdf_text(pdf, *options):
    return subprocess.run(["pdftotext", "-layout"] + list(options) + [pdf, "-"], capture_output=True,
                          text=True).stdout


def close_report(s, before):
    """Closes the report window (Ctrl+F4), saying No to the questions that come."""
    s.keys("ctrl+F4")
    time.sleep(1)
    s.answer_prompts(before)


def print_report(s, name):
    """Prints the report window shown into <out>/<name>.pdf, closes it and answers the PDF's text."""
    before = set(s.windows("."))
    text = pdf_text(print_to_pdf(s, name))
    close_report(s, before)
    return text


def print_writes_pdf(s):
    before = set(s.windows("."))
    pdf = print_to_pdf(s, "report")
    total = subprocess.run([os.path.join(BUILD, "bin", "zavize"), "REGIONS.ZEX"], cwd=os.path.join(ROOT, "examples"),
                           env=dict(os.environ, ZOLPATH=os.path.join(ROOT, "examples")), capture_output=True,
                           text=True).stdout.splitlines()
    grand = [line.split() for line in total if line.split()[:1] == ["TOTAL"]]
    text = pdf_text(pdf)
    first = pdf_text(pdf, "-l", "1")
    close_report(s, before)
    if not grand or not any(line.split() == grand[-1] for line in text.splitlines()):
        raise Failed("the PDF holds no grand total %s" % (grand[-1:] or "(none from zavize)"))
    if "Kestrel Office Supply: sales by region" not in first or "RECORDS=" in first or "FILEDEF" in first:
        raise Failed("page 1 of the PDF does not hold the report's first page: %r" % first[:120])


def wyd_opens_and_saves(s):
    path = os.path.join(s.apps, "REGIONS.ZEX")
    original = read(path)
    open_wyd(s, path)
    s.keys("ctrl+g")
    go = wait(lambda: s.window("^Go To Line"), 10, "Go To Line dialog")
    s.x("windowactivate", "--sync", go)
    s.type("5")
    s.keys("Return")
    wait(lambda: not s.window("^Go To Line"), 5, "return from Go To Line")
    s.settle()
    s.keys("Home")
    s.type("-* W ")
    s.settle()
    s.keys("ctrl+s")
    wait(lambda: read(path) != original, 10, "change of REGIONS.ZEX after Save")
    lines = original.split(b"\n")
    lines[4] = b"-* W " + lines[4]
    if read(path) != b"\n".join(lines):
        raise Failed("the saved file is not the original with the typed text at the start of line 5")


def wyd_new_makes_file(s):
    path = os.path.join(s.apps, "NEWWYD.ZEX")
    open_wyd(s, os.path.join(s.apps, "PRICES.ZEX"))
    before = set(s.windows("."))
    s.keys("ctrl+n")
    # A save-mode dialog that takes the new name, or a new untitled window at once.
    try:
        dialog = wait(lambda: set(s.windows(".")) - before, 3, "dialog")
    except Failed:
        dialog = None
    if dialog:
        s.x("windowactivate", "--sync", next(iter(dialog)))
        s.keys("ctrl+a")
        s.type(path)
        s.keys("Return")
        time.sleep(1)
        if set(s.windows(".")) - before:
            raise Failed("File > New took no new name: %s" % sorted(s.windows(".").values()))
    s.settle()
    s.type("-* NEW FILE")
    s.settle()
    s.keys("ctrl+s")
    try:
        dialog = wait(lambda: set(s.windows(".")) - before, 3, "dialog")
        s.x("windowactivate", "--sync", next(iter(dialog)))
        s.keys("ctrl+a")
        s.type(path)
        s.keys("Return")
    except Failed:
        pass
    wait(lambda: os.path.exists(path) and b"-* NEW FILE" in read(path), 10, "new file NEWWYD.ZEX")


def options_help(s):
    dialog, (x, y, w, h) = open_options(s)
    s.keys("F1")
    helper = wait(lambda: s.window("^Help"), 10, "help window")
    name = s.x("getwindowname", helper)
    hx, hy, hw, hh = s.geometry(helper)
    if "Options" not in name:
        raise Failed("F1 in Options shows %r" % name)
    if hx < x + w and x < hx + hw and hy < y + h and y < hy + hh:
        raise Failed("the help window lies over the Options dialog")


def options_limit_saved(s):
    dialog, (x, y, w, h) = open_options(s)
    s.click((x + OPTIONS_LIMIT[0], y + OPTIONS_LIMIT[1]))
    s.keys("ctrl+a")
    s.type("123456789")
    s.keys("Return")
    wait(lambda: not s.window("Options$"), 5, "close of Options")
    settings = lambda: read(s.ini).decode("cp437")
    wait(lambda: "RetrievalLimit=" in settings(), 5, "RetrievalLimit in ZAVIZE.INI")
    saved = re.search(r"^RetrievalLimit=(.*)$", settings(), re.M).group(1).strip()
    # The edit holds the seven digits the setting keeps: the last two keys are refused, and what
    # was shown is what is saved.
    if saved != "1234567":
        raise Failed("RetrievalLimit=%s saved for 123456789 typed into a seven-digit edit" % saved)


def tiles(s):
    """The three tiles of the manager and the two viewers: (SALES viewer, SESSION viewer)."""
    middle, half = SCREEN[0] // 2, (MDI_TOP + MDI_BOTTOM) // 2
    boxes = [(0, MDI_TOP, middle, MDI_BOTTOM), (middle, MDI_TOP, SCREEN[0], half),
             (middle, half, SCREEN[0], MDI_BOTTOM)]
    screen = s.grab()
    ranked = sorted(boxes, key=lambda b: ink(screen, (b[0] + 8, b[1] + 50, b[2] - 8, b[3] - 8)))
    return ranked[2], ranked[0]


def viewer_icons(s, box):
    screen = s.grab()
    found = []
    for row in range(4):
        y = box[1] + GLYPH_BELOW_TOP + row * ROW_STEP
        found += [(x, y) for x in icons_on_row(screen, y, box[0] + 8, box[2] - 8)]
    return found


def ctrl_drag_moves(s):
    show_manager(s)
    dialog, (x, y, w, h) = open_options(s)
    s.click((x + OPTIONS_EXPERT[0], y + OPTIONS_EXPERT[1]))
    s.keys("Return")
    wait(lambda: "Experience=1" in read(s.ini).decode("cp437"), 5, "Expert level in ZAVIZE.INI")
    open_sales_viewer(s)
    s.click((150, 80))
    s.click((MANAGER_FIRST_ICON[0] + 64, MANAGER_FIRST_ICON[1]))  # SESSION
    s.keys("Return")
    s.settle()
    s.menu("w", "t")
    s.settle()
    sales, session = tiles(s)
    icons = viewer_icons(s, sales)
    if len(icons) != 12:
        raise Failed("the SALES viewer shows %d icons before the move, not 12" % len(icons))
    start, target = icons[2], ((session[0] + session[2]) // 2, (session[1] + session[3]) // 2)
    # Pressed, moved past the drag distance in small steps and let go, with Ctrl held throughout.
    s.x("mousemove", *start)
    s.x("keydown", "ctrl")
    s.x("mousedown", 1)
    time.sleep(0.3)
    for i in range(1, 21):
        s.x("mousemove", start[0] + (target[0] - start[0]) * i // 20, start[1] + (target[1] - start[1]) * i // 20)
        time.sleep(0.1)
    time.sleep(0.5)
    s.x("mouseup", 1)
    time.sleep(0.3)
    s.x("keyup", "ctrl")
    wait(lambda: "PRICES.ZEX" not in qsn_tasks(s, "SALES.QSN"), 10, "move of PRICES out of SALES.QSN")
    s.settle()
    if "PRICES.ZEX" not in qsn_tasks(s, "SESSION.QSN"):
        raise Failed("SESSION.QSN does not hold PRICES.ZEX")
    if len(viewer_icons(s, sales)) != 11:
        raise Failed("the SALES viewer shows %d icons after the move, not 11" % len(viewer_icons(s, sales)))
    if len(viewer_icons(s, session)) != 1:
        raise Failed("the SESSION viewer shows %d icons after the move, not 1" % len(viewer_icons(s, session)))


def cut_removes_clicked(s):
    sales, _ = tiles(s)
    icons = viewer_icons(s, sales)
    if len(icons) < 3:
        raise Failed("the SALES viewer shows %d icons" % len(icons))
    tasks = qsn_tasks(s, "SALES.QSN")
    clicked = tasks[2]  # the third icon drawn is the application's third procedure
    s.click(icons[2])
    s.menu("e", "t")
    wait(lambda: qsn_tasks(s, "SALES.QSN") != tasks, 10, "change of SALES.QSN after Cut")
    s.settle()
    left = qsn_tasks(s, "SALES.QSN")
    if left != [t for t in tasks if t != clicked]:
        raise Failed("Cut on %s left %s" % (clicked, left))
    if len(viewer_icons(s, sales)) != len(left):
        raise Failed("the viewer shows %d icons for %d procedures" % (len(viewer_icons(s, sales)), len(left)))


def task_viewer_saves(s):
    path = os.path.join(s.apps, "REGIONS.ZEX")
    scratch = os.path.join(s.apps, "REGIONS.$$$")
    original = read(path)
    open_sales_viewer(s)
    choose(s, VIEWER_FIRST_ICON)
    s.keys("Return")
    s.settle()
    s.menu("e", "t")  # the first chunk, chosen as the viewer opens: SET LINES = 60
    s.settle()
    s.click((SCREEN[0] - 100, MDI_BOTTOM - 100))
    s.menu("f", "s", "Return")
    wait(lambda: read(path) != original, 10, "change of REGIONS.ZEX after Save")
    before = set(s.windows("."))
    s.keys("ctrl+F4")
    time.sleep(0.5)
    s.answer_prompts(before)
    faults = []
    expected = original.replace(b"SET LINES = 60\n", b"", 1)
    if read(path) != expected:
        faults.append("Save wrote %r where only the chunk's line should be gone" % read(path)[:140])
    try:
        wait(lambda: not os.path.exists(scratch), 5, "removal of REGIONS.$$$ after Save and close")
    except Failed as failure:
        faults.append(str(failure))
    if faults:
        raise Failed("; ".join(faults))


# The steps: (what it shows, the step, whether it starts a fresh workbench).
STEPS = [
    ("the Application Manager is shown at the first start", manager_shown, True),
    ("a double-click on SALES opens its viewer at the default level", double_click_opens_viewer, True),
    ("File > Run shows the report window", run_shows_report, True),
    ("Ctrl+P writes a PDF: the report on page 1, the grand total in it", print_writes_pdf, False),
    ("WYD opens REGIONS.ZEX as lines and Save keeps its bytes", wyd_opens_and_saves, True),
    ("WYD File > New makes a file", wyd_new_makes_file, True),
    ("F1 in Options shows its topic beside the dialog", options_help, True),
    ("Options' retrieval limit is saved as shown", options_limit_saved, True),
    ("a Ctrl-drag moves a procedure and both viewers show it", ctrl_drag_moves, True),
    ("Cut removes the icon clicked", cut_removes_clicked, False),
    ("the Task Viewer saves without adding a line and leaves no .$$$", task_viewer_saves, True),
]



def run_walk(steps, shot_prefix, prepare=None, stop_at_failure=False, checks=()):
    """Runs a walk's steps, each (title, function, fresh), on the display: a step marked fresh (and
    the first) gets a new session, which prepare(session) readies when given. Prints one line a
    step, with a screenshot of each failed one, and after a failure stops when asked (the later
    steps build on it). checks are (title, passed) lines told first, as step 0. The numbers of the
    steps to run may be given as the second argument (1,2,3). Answers the exit status."""
    failed = sum(0 if ok else 1 for _, ok in checks)
    for title, ok in checks:
        print(("ok   " if ok else "FAIL ") + " 0 " + title, flush=True)
    chosen = {int(n) for n in sys.argv[2].split(",")} if len(sys.argv) > 2 else None
    display = Display.__new__(Display)
    display.processes, display.scratch = [], None
    session, ran = None, 0
    try:
        display.__init__()
        for number, (title, step, fresh) in enumerate(steps, 1):
            if chosen is not None and number not in chosen:
                continue
            ran += 1
            try:
                if fresh or session is None:
                    if session and session.close() not in (0, -signal.SIGTERM):
                        print("FAIL the workbench ended with status %s" % session.shell.returncode)
                        failed += 1
                    session = Session(display)
                    if prepare:
                        prepare(session)
                step(session)
                print("ok   %2d %s" % (number, title), flush=True)
            except Failed as failure:
                failed += 1
                shot = session.shot("%s_step%02d" % (shot_prefix, number)) if session else "no screen"
                print("FAIL %2d %s: %s (%s)" % (number, title, failure, shot), flush=True)
                if stop_at_failure:
                    break
        if session and session.shell.poll() is not None:
            print("FAIL the workbench ended with status %s" % session.shell.returncode)
            failed += 1
    finally:
        if session:
            session.close()
        if display.scratch:
            display.close()
    total = ran + len(checks)
    print("%d of %d steps passed" % (max(total - failed, 0), total))
    return 1 if failed else 0

def main():
    display = Display.__new__(Display)
    display.processes, display.scratch = [], None
    session, failed = None, 0
    try:
        display.__init__()
        for number, (title, step, fresh) in enumerate(STEPS, 1):
            try:
                if fresh or session is None:
                    if session and session.close() not in (0, -signal.SIGTERM):
                        print("FAIL the workbench ended with status %s" % session.shell.returncode)
                        failed += 1
                    session = Session(display)
                step(session)
                print("ok   %2d %s" % (number, title), flush=True)
            except Failed as failure:
                failed += 1
                shot = session.shot("step%02d" % number) if session else "no screen"
                print("FAIL %2d %s: %s (%s)" % (number, title, failure, shot), flush=True)
        if session and session.shell.poll() is not None:
            print("FAIL the workbench ended with status %s" % session.shell.returncode)
            failed += 1
    finally:
        if session:
            session.close()
        if display.scratch:
            display.close()
    print("%d of %d steps passed" % (len(STEPS) - failed, len(STEPS)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
