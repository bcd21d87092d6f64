#!/usr/bin/env python3
"""The layer check on small trees made in a temporary folder (removed afterwards): it passes a
tree that keeps to its table and fails, naming file and line, an include the table does not
allow and a circle between folders."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

TABLE = """# Layers

| folder | may include |
|---|---|
| `low` | — |
| `mid` | `low` |
| `top` | `mid`, `low` |
| `top/sub` | `top`, `low` |
"""


def run(files, table=TABLE):
    """The script's exit code and output on a tree of the given files (path -> text)."""
    with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "layers.md"), "w", encoding="utf-8") as out:
            out.write(table)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        return done.returncode, done.stdout + done.stderr


CLEAN = {
    "low/base.h": "#pragma once\n",
    "mid/part.h": '#pragma once\n#include "low/base.h"\n#include <vector>\n',
    "mid/part.cpp": '#include "mid/part.h"\n#include "part.h"\n#include "moc_part.cpp"\n',
    "top/app.cpp": '#include "mid/part.h"\n#include "low/base.h"\n',
    "top/sub/tool.cpp": '#include "top/app.h"\n',
    "top/app.h": "#pragma once\n",
}


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, files, table, exit code, texts the output holds)
            ("a tree that keeps to its table passes", CLEAN, TABLE, 0, []),
            ("an upward include fails with file and line",
             dict(CLEAN, **{"low/base.cpp": '// the base\n#include "low/base.h"\n#include "mid/part.h"\n'}),
             TABLE, 1, ["low/base.cpp:3: low may not include mid (mid/part.h)"]),
            ("a sideways include into a deeper row's folder fails",
             dict(CLEAN, **{"mid/other.cpp": '#include "top/sub/tool.h"\n', "top/sub/tool.h": ""}),
             TABLE, 1, ["mid/other.cpp:1: mid may not include top/sub"]),
            ("an include of a folder without a row fails",
             dict(CLEAN, **{"top/more.cpp": '#include "loose/thing.h"\n', "loose/thing.h": ""}),
             TABLE, 1, ["top/more.cpp:1: includes loose/thing.h, which is in no folder of the table"]),
            ("two files that include each other across folders make a circle",
             dict(CLEAN, **{"low/a.h": '#pragma once\n#include "mid/b.h"\n',
                            "mid/b.h": '#pragma once\n#include "low/a.h"\n'}),
             TABLE, 1, ["low/a.h:2: low may not include mid",
                        "circle between folders: low -> mid (low/a.h:2), mid -> low"]),
            ("a table that allows a circle is refused",
             CLEAN, TABLE.replace("| `low` | — |", "| `low` | `top` |"), 1, ["the table allows a circle"]),
            ("a table that names a folder without a row is refused",
             CLEAN, TABLE.replace("| `low` | — |", "| `low` | `nowhere` |"), 2, ["allows nowhere, which has no row"]),
        ]
        for what, files, table, code, texts in cases:
            with self.subTest(what):
                got_code, output = run(files, table)
                self.assertEqual(got_code, code, f"{what}: {output}")
                for text in texts:
                    self.assertIn(text, output, what)
                if code == 0:
                    self.assertEqual(output, "", what)


if __name__ == "__main__":
    unittest.main()
