#!/usr/bin/env python3
"""The Rebuild dialog on a ZOLVA database and Server Settings on a PostgreSQL source, in a real X
session, with keys only.

On a copy of examples/ in a scratch folder (as tests/x11/workbench_walk.py does), zavize first
holds every SALES record FORMAT ZOLVA as SALESDB.ZOL. Then build/bin/zolshell (under Xvfb and
openbox) opens Command > Utilities > Rebuild, Check is chosen by the arrow keys, SALESDB typed and
OK pressed: the Output Window shows the check's counts, read back through Edit > Copy from the
clipboard (xclip): 432 instances and the check complete. Then, on a private PostgreSQL cluster (its
own folders, 127.0.0.1 at a free port, a random password) reached through a private odbc.ini,
Command > Servers with ODBC, the source, the user and the password: the Output Window says
connected, and neither it nor any file of the settings folder holds the password. A screenshot of each failed step is kept in
$ZOLVA_SHOTS (else <build>/x11-shots), and one of the Output Window in any case.

    python3 tests/x11/database_walk.py [build-dir [step numbers, as 1,2]]
"""

import os
import pwd
import random
import shutil
import signal
import socket
import string
import subprocess
import sys
import tempfile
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


def package_file(package, suffix):
    """The installed file of a Debian package whose path ends with suffix, else None."""
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout.splitlines()
    return next((line for line in listing if line.endswith(suffix)), None)


class PgCluster:
    """A private PostgreSQL cluster run as the postgres user (initdb refuses root): a folder of
    its own, data and socket folders of mode 0700, 127.0.0.1 at a free port, one user with a random
    password. Its programs come from the installed server package; stop() removes it all."""

    def __init__(self):
        depends = subprocess.run(["dpkg-query", "-W", "-f=${Depends}", "postgresql"], capture_output=True,
                                 text=True).stdout
        server = depends.split(",")[0].split()[0] if depends else "postgresql"
        initdb = package_file(server, "/bin/initdb")
        if not initdb:
            raise Failed("initdb of the postgresql package is not installed")
        self.bin = os.path.dirname(initdb)
        folder = tempfile.mkdtemp(prefix="zolva-pg-")
        self.folder = folder
        self.user = "zolva"
        # 20 characters, the most the dialog's Password box takes.
        self.password = "".join(random.SystemRandom().choice(string.ascii_letters + string.digits) for _ in range(20))
        postgres = pwd.getpwnam("postgres")
        self.running = False
        for path in (folder, folder + "/data", folder + "/socket"):
            os.makedirs(path, mode=0o700, exist_ok=True)
            os.chown(path, postgres.pw_uid, postgres.pw_gid)
            os.chmod(path, 0o700)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        secret = folder + "/pw"
        with open(secret, "w") as f:
            f.write(self.password + "\n")
        os.chown(secret, postgres.pw_uid, postgres.pw_gid)
        as_postgres = ["runuser", "-u", "postgres", "--"]
        made = subprocess.run(as_postgres + [self.bin + "/initdb", "-D", folder + "/data", "-U", self.user,
                                             "--auth=scram-sha-256", "--pwfile=" + secret, "-E", "UTF8",
                                             "--locale=C"], capture_output=True)
        os.remove(secret)
        if made.returncode != 0:
            raise Failed("initdb failed")
        started = subprocess.run(as_postgres + [self.bin + "/pg_ctl", "-D", folder + "/data", "-w", "-t", "60", "-l",
                                                folder + "/log", "-o", "-c listen_addresses=127.0.0.1 -p %d -k %s"
                                                % (self.port, folder + "/socket"), "start"], capture_output=True)
        self.running = True
        if started.returncode != 0:
            raise Failed("pg_ctl start failed")

    def stop(self):
        if self.running:
            subprocess.run(["runuser", "-u", "postgres", "--", self.bin + "/pg_ctl", "-D", self.folder + "/data",
                            "-m", "fast", "-w", "stop"], capture_output=True)
        self.running = False
        shutil.rmtree(self.folder, ignore_errors=True)


CLUSTER = None


def server_settings_connect(s):
    s.menu("v", "u")  # View > Output Window, which shows the engine's answers
    s.settle()
    s.menu("c", "v")  # Command > Servers...
    dialog = wait(lambda: s.window("^Server Settings$"), 10, "Server Settings dialog")
    s.x("windowactivate", "--sync", dialog)
    s.settle()
    s.keys("alt+t")
    s.type("ODBC")  # Database Type, found by its name's letters
    s.settle()
    s.keys("alt+o")
    s.type("ZPG")  # Source
    s.keys("alt+u", "ctrl+a")
    s.type(CLUSTER.user)
    s.keys("alt+p")
    s.type(CLUSTER.password)
    s.shot("database_server_settings")
    s.keys("Return")
    wait(lambda: not s.window("^Server Settings$"), 10, "the Server Settings dialog closed")
    text = output_text(s, "database_server_connected", "SERVER CONNECTED: SQLODBC ZPG")
    if CLUSTER.password in text:
        raise Failed("the Output Window shows the password")
    for folder, _, files in os.walk(os.path.dirname(s.ini)):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                if CLUSTER.password.encode() in f.read():
                    raise Failed("%s holds the password" % name)


STEPS = [
    ("Rebuild: Check on SALESDB counts 432 instances", check_counts_the_database, True),
    ("Server Settings on the PostgreSQL source: the Output Window says connected", server_settings_connect, True),
]


def main():
    """The private ODBC set-up (odbcinst.ini and odbc.ini, no trace) with the cluster's source, for
    the workbench and its engine; removed at the end with the cluster."""
    global CLUSTER
    private = tempfile.mkdtemp(prefix="zolva-dbwalk-")
    try:
        CLUSTER = PgCluster()
        driver = package_file("odbc-postgresql", "/psqlodbcw.so")
        if not driver:
            raise Failed("odbc-postgresql is not installed")
        with open(os.path.join(private, "odbcinst.ini"), "w") as f:
            f.write("[ODBC]\nTrace=No\n\n[ZPostgreSQL]\nDriver=%s\n" % driver)
        with open(os.path.join(private, "odbc.ini"), "w") as f:
            f.write("[ZPG]\nDriver=ZPostgreSQL\nServername=127.0.0.1\nPort=%d\nDatabase=postgres\nSSLmode=disable\n"
                    % CLUSTER.port)
        os.environ["ODBCSYSINI"] = private
        os.environ["ODBCINI"] = os.path.join(private, "odbc.ini")
        return ww.run_walk(STEPS, "database")
    except Failed as failure:
        print("FAIL  0 the private PostgreSQL cluster: %s" % failure, flush=True)
        return 1
    finally:
        if CLUSTER:
            CLUSTER.stop()
        shutil.rmtree(private, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
