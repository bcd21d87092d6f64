#!/usr/bin/env python3
"""The host link tool in a real X session, with keys and clicks only.

Opens Command > Communications in build/bin/zolshell (under Xvfb and openbox, on a copy of
examples/ in a scratch folder, as tests/x11/workbench_walk.py does): Edit makes the default
profile zolshell.lnk, the terminal TN3270 narrows the device to TCP/IP, its Settings take the host
db1, and Save writes the profile byte for byte and hands it to the engine with LINK SET; Run in the
dialog hands "LINK zolshell" over and opens no window; a LINK chunk in the Task Viewer opens the
tool on its profile. Each step is checked from the files it must
change and the window names; a screenshot of each failed step is kept in $ZOLVA_SHOTS (else
<build>/x11-shots), and one of the host page in any case.

    python3 tests/x11/link_walk.py [build-dir]
"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workbench_walk as ww  # noqa: E402  (the session, the display and the screen helpers)

from workbench_walk import Failed, ink, wait  # noqa: E402

# The link tool opens at the MDI area's top left corner: its page's Save button.
SAVE_BUTTON = (383, 344)
# The first chunk of a Task Viewer opened beside the Application Manager.
TASK_CHUNK = (400, 115)
DEFAULT = (b"EMULATE = 3278\r\nHOST = CMS\r\nPROTOCOL = 3270\r\nDEVICE = HLLAPI\r\nXFER_DELAY = 20\r\n"
           b"VORTELL_DELAY = 5\r\nSCRIPT_SEND_DELAY = 0\r\n")
TCPIP = (b"EMULATE = TN3270\r\nHOST = CMS\r\nPROTOCOL = TELNET\r\nDEVICE = TCP/IP\r\nXFER_DELAY = 20\r\n"
         b"VORTELL_DELAY = 5\r\nSCRIPT_SEND_DELAY = 0\r\nTCPSERVICE = 23\r\nTCPHOST = db1\r\n")


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def generated(s):
    """The workbench's generated procedure, wherever its private folder is."""
    for folder, _, files in os.walk(s.folder):
        if "zolshell.zex" in files:
            return read_bytes(os.path.join(folder, "zolshell.zex"))
    return None


def open_communication(s):
    s.menu("c", "c")  # Command > Communications
    wait(lambda: s.window("^Communication$"), 10, "COMMUNICATION dialog")
    s.settle()


def profile_saved_and_taken_up(s):
    profile = os.path.join(s.apps, "zolshell.lnk")
    open_communication(s)
    s.keys("alt+e")  # Edit with no profile yet: the default one, made at once
    wait(lambda: read_bytes(profile) == DEFAULT, 10, "the default profile")
    wait(lambda: generated(s) == ("LINK SET %s\n" % profile).encode(), 10, "LINK SET of the default profile")
    s.settle()
    s.keys("alt+t")  # the terminal list
    s.type("TN")
    s.settle()
    s.keys("alt+g")  # the device's Settings: TCP/IP
    wait(lambda: s.window("^TCP/IP Device Settings:"), 10, "TCP/IP dialog")
    s.settle()
    s.keys("alt+h")
    s.type("db1")
    s.keys("Return")
    wait(lambda: not s.window("^TCP/IP Device Settings:"), 10, "TCP/IP dialog closed")
    s.settle()
    s.shot("link_host_page")
    s.click(SAVE_BUTTON)
    wait(lambda: read_bytes(profile) == TCPIP, 10, "the TCP/IP profile")
    wait(lambda: generated(s) == ("LINK SET %s\n" % profile).encode(), 10, "LINK SET of the saved profile")
    s.settle()
    s.shot("link_saved")


def run_opens_no_window(s):
    with open(os.path.join(s.apps, "zolshell.lnk"), "wb") as f:
        f.write(TCPIP)
    before = set(s.windows("."))
    open_communication(s)
    s.keys("alt+r")  # Run the first profile listed
    wait(lambda: generated(s) == b"LINK zolshell\n", 10, "LINK zolshell handed over")
    s.settle()
    if set(s.windows(".")) - before:
        raise Failed("Run opened a window: %s" % (set(s.windows(".")) - before))


def task_viewer_chunk_opens_the_tool(s):
    # A procedure of one LINK line, in SALES: its chunk in the Task Viewer opens the link tool
    # on the profile it names; Cancel leaves the procedure as it was.
    with open(os.path.join(s.apps, "zolshell.lnk"), "wb") as f:
        f.write(TCPIP)
    procedure = os.path.join(s.apps, "LINKS.ZEX")
    with open(procedure, "w") as f:
        f.write("LINK zolshell\n")
    path = os.path.join(s.apps, "SALES.QSN")
    text = ww.read(path).decode("latin-1").replace('TASK "STYLED.ZEX"\n', 'TASK "STYLED.ZEX"\nTASK "LINKS.ZEX"\n')
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    s.click(ww.MANAGER_FIRST_ICON, 2)
    s.settle()
    # LINKS is the first icon of the viewer's second row.
    s.click((ww.VIEWER_FIRST_ICON[0], ww.VIEWER_FIRST_ICON[1] + ww.ROW_STEP), 2)
    wait(lambda: ink(s.grab(), (330, 100, 460, 140)) > 40, 10, "Task Viewer of LINKS")
    s.settle()
    s.click(TASK_CHUNK, 2)
    wait(lambda: ink(s.grab(), ww.box_around(SAVE_BUTTON)) > 40, 15, "the link tool of the chunk")
    s.settle()
    s.shot("link_from_task_viewer")
    s.keys("alt+c")  # Cancel
    wait(lambda: ink(s.grab(), ww.box_around(SAVE_BUTTON)) < 40, 10, "the link tool closed")
    if ww.read(procedure) != b"LINK zolshell\n":
        raise Failed("Cancel changed the procedure: %r" % ww.read(procedure))


STEPS = [
    ("Communications, Edit, TCP/IP host db1, Save: the profile and LINK SET", profile_saved_and_taken_up, True),
    ("Run in COMMUNICATION hands LINK zolshell over and opens no window", run_opens_no_window, True),
    ("a LINK chunk in the Task Viewer opens the tool on its profile; Cancel keeps it", task_viewer_chunk_opens_the_tool,
     True),
]


def main():
    return ww.run_walk(STEPS, "link")


if __name__ == "__main__":
    sys.exit(main())
