#!/usr/bin/env python3
"""The Rebuild dialog on a ZOLVA database, Server Settings on a PostgreSQL source and the USE tool
on its table, in a real X session, with keys only.

On a copy of examples/ in a scratch folder (as tests/x11/workbench_walk.py does), zavize first
holds every SALES record FORMAT ZOLVA as SALESDB.ZOL. Then build/bin/zolshell (under Xvfb and
openbox) opens Command > Utilities > Rebuild, Check is chosen by the arrow keys, SALESDB typed and
OK pressed: the Output Window shows the check's counts, read back through Edit > Copy from the
clipboard (xclip): 432 instances and the check complete. Then, on a private PostgreSQL cluster (its
own folders, 127.0.0.1 at a free port, a random password) reached through a private odbc.ini,
Command > Servers with ODBC, the source, the user and the password: the Output Window says
connected, and neither it nor any file of the settings folder holds the password. Then a table on
that source whose access file names a source that does not exist: a report on it is refused; after
Command > Settings > USE > New with the file on the server ZPG and Run, the same report holds the
table's sums, those psql gives. A screenshot of each failed step is kept in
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
        self.client = "postgresql-client" + server[len("postgresql"):]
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

    def psql(self, sql):
        """The lines psql answers to sql on the cluster, as its user."""
        psql = package_file(self.client, "/bin/psql") or package_file(self.client, "/psql")
        if not psql:
            raise Failed("psql of %s is not installed" % self.client)
        run = subprocess.run([psql, "-X", "-q", "-At", "-h", "127.0.0.1", "-p", str(self.port), "-U", self.user, "-d",
                              "postgres", "-v", "ON_ERROR_STOP=1", "-c", sql], capture_output=True, text=True,
                             env=dict(os.environ, PGPASSWORD=self.password))
        if run.returncode != 0:
            raise Failed("psql refused %r: %s" % (sql, run.stderr.strip()))
        return run.stdout.splitlines()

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


# A table on the PostgreSQL source, with its server master and access file as DESCRIBE writes them,
# except that the access file names a source that does not exist: only USE ... ON reaches it.
STAFF_MASTER = ("FILENAME=STAFF, SUFFIX=SQLODBC, $\n"
                "SEGNAME=STAFF, SEGTYPE=S0, $\n"
                "FIELDNAME=DEPT, ALIAS='dept', USAGE=A4, MISSING=ON, $\n"
                "FIELDNAME=SALARY, ALIAS='salary', USAGE=P11.2, MISSING=ON, $\n")
STAFF_ACCESS = "SEGNAME=STAFF, TABLENAME='staff', SCHEMA='public', SOURCE='NOSUCH', $\n"
STAFF_REPORT = ("TABLE FILE STAFF\n"
                "SUM SALARY BY DEPT\n"
                "ON TABLE HOLD AS STAFFSUM FORMAT COMMA\n"
                "END\n")


def exec_procedure(s, name):
    s.menu("c", "e")  # Command > Exec...
    dialog = wait(lambda: s.window("^Exec$"), 10, "Exec dialog")
    s.x("windowactivate", "--sync", dialog)
    s.type(name)
    s.keys("Return")
    wait(lambda: not s.window("^Exec$"), 10, "the Exec dialog closed")


def use_on_source_reads_its_table(s):
    """Settings > USE > New: STAFF on the server ZPG, Run, Exit without keeping; then a report on
    STAFF run by Command > Exec reads the table through that source: its sums are psql's."""
    CLUSTER.psql("CREATE TABLE staff (dept varchar(4), salary numeric(11,2))")
    CLUSTER.psql("INSERT INTO staff VALUES ('SALE', 1200.50), ('SALE', 800.25), ('BANK', 2000.00), ('ADMN', 99.99)")
    expected = CLUSTER.psql("SELECT dept || ',' || sum(salary) FROM staff GROUP BY dept ORDER BY dept")
    for name, text in (("STAFF.MAS", STAFF_MASTER), ("STAFF.ACX", STAFF_ACCESS), ("STAFFSUM.ZEX", STAFF_REPORT)):
        with open(os.path.join(s.apps, name), "w") as f:
            f.write(text)
    # Before the USE block the access file's source is used, which does not exist: nothing is held.
    # The report window shows the driver's refusal of that source.
    exec_procedure(s, "STAFFSUM.ZEX")
    time.sleep(2)
    s.settle()
    s.shot("database_use_before")
    if os.path.exists(os.path.join(s.apps, "STAFFSUM.PRN")):
        raise Failed("a report on STAFF was held before the USE block named its source")
    s.keys("ctrl+F4")  # closes the report window
    s.settle()
    s.menu("c", "s", "u", "n")  # Command > Settings > USE > New...
    s.settle()
    s.keys("alt+f")
    s.type("STAFF")
    s.keys("alt+s")
    s.type("ZPG")
    # Out of the Server box (which keeps the entry) past New File, Read Only, Browse, New and Delete.
    s.keys("Tab", "Tab", "Tab", "Tab", "Tab", "Tab")
    s.shot("database_use_tool")
    s.keys("space")  # Run
    s.settle()
    before = set(s.windows("."))
    s.keys("Tab", "space")  # Exit asks whether the block is kept
    question = wait(lambda: set(s.windows(".")) - before, 10, "the USE tool's question")
    s.x("windowactivate", "--sync", next(iter(question)))
    s.keys("alt+n")
    s.settle()
    exec_procedure(s, "STAFFSUM.ZEX")
    held = os.path.join(s.apps, "STAFFSUM.PRN")
    wait(lambda: os.path.exists(held) and os.path.getsize(held) > 0, 30, "STAFFSUM.PRN held from the table")
    time.sleep(0.5)
    rows = [",".join(part.strip().strip('"') for part in line.split(","))
            for line in ww.read(held).decode("latin-1").splitlines() if line.strip()]
    cents = lambda lines: sorted((l.split(",")[0], round(float(l.split(",")[1]) * 100)) for l in lines)
    if cents(rows) != cents(expected):
        raise Failed("the report's sums %r are not psql's %r" % (rows, expected))


STEPS = [
    ("Rebuild: Check on SALESDB counts 432 instances", check_counts_the_database, True),
    ("Server Settings on the PostgreSQL source: the Output Window says connected", server_settings_connect, True),
    ("the USE tool's Run with STAFF ON the source: a report reads the table's sums", use_on_source_reads_its_table,
     False),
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
