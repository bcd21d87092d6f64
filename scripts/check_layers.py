#!/usr/bin/env python3
"""Checks the tree's includes against the table of allowed arrows in docs/layers.md.

Every #include "..." of a source file in a folder the table names must point into the file's
own folder or into a folder its row allows; and the includes between folders must form no
circle. Each fault is printed as file:line (or the folders of the circle) and the script exits
with 1; with none it prints nothing and exits with 0.

    python3 scripts/check_layers.py [--root DIR] [--table FILE]

The table is the one of docs/layers.md whose header row is "| folder | may include |"; the root
is the folder that holds scripts/ (by default the clone this script lies in).
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    """The rows of the table: folder -> set of folders it may include. Raises ValueError."""
    rows = {}
    in_table = False
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if not line.lstrip().startswith("|"):
                if in_table:
                    break
                continue
            if not in_table:
                if [cell.lower() for cell in cells[:2]] == ["folder", "may include"]:
                    in_table = True
                continue
            if len(cells) < 2 or set(cells[0]) <= set("-: "):
                continue
            folder = cells[0].strip("`")
            if folder in rows:
                raise ValueError(f"{path}:{number}: folder {folder} has two rows")
            allowed = set()
            for name in cells[1].split(","):
                name = name.strip().strip("`")
                if name and name not in ("-", "—", "nothing"):
                    allowed.add(name)
            rows[folder] = allowed
    if not rows:
        raise ValueError(f"{path}: no table with the header | folder | may include |")
    for folder, allowed in rows.items():
        for name in allowed:
            if name not in rows:
                raise ValueError(f"{path}: row {folder} allows {name}, which has no row")
    return rows


def folder_of(relative, folders):
    """The most specific folder of the table that holds the path, or None."""
    best = None
    for folder in folders:
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def find_circle(edges):
    """One circle of the folder graph as a list of folders (first repeated last), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == 1:
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def circles(edges):
    """One circle in each group of folders that reach each other (Tarjan's components)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    groups = []
    counter = [0]

    def connect(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                connect(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(edges):
        if node not in index:
            connect(node)
    found = []
    for group in sorted(groups, key=lambda g: sorted(g)):
        inside = {a: {b for b in edges.get(a, ()) if b in group} for a in group}
        found.append(find_circle(inside))
    return found


def check(root, table_path):
    """The faults of the tree under root against the table, as lines of text."""
    rows = read_table(table_path)
    faults = []
    circle = find_circle(rows)
    if circle:
        faults.append(f"{table_path}: the table allows a circle: {' -> '.join(circle)}")
    edges = {}
    where = {}
    for folder in sorted(rows):
        top = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(top):
            subdirectories.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                own = folder_of(relative, rows)
                if own != folder:
                    continue  # a deeper row's file: checked under that row
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        beside = os.path.join(directory, included)
                        if os.path.exists(os.path.join(root, included)):
                            target_path = included
                        elif os.path.exists(beside):
                            target_path = os.path.relpath(beside, root).replace(os.sep, "/")
                        else:
                            continue  # made by the build (moc, rcc) or not part of the tree
                        target = folder_of(os.path.normpath(target_path).replace(os.sep, "/"), rows)
                        if target == own:
                            continue
                        if target is None:
                            faults.append(f"{relative}:{number}: includes {included}, "
                                          f"which is in no folder of the table")
                            continue
                        edges.setdefault(own, set()).add(target)
                        where.setdefault((own, target), f"{relative}:{number}")
                        if target not in rows[own]:
                            faults.append(f"{relative}:{number}: {own} may not include {target} "
                                          f"({included})")
    for circle in circles(edges):
        steps = [f"{a} -> {b} ({where[(a, b)]})" for a, b in zip(circle, circle[1:])]
        faults.append("circle between folders: " + ", ".join(steps))
    return faults


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--table", default=None, help="default: ROOT/docs/layers.md")
    arguments = parser.parse_args(argv)
    table = arguments.table or os.path.join(arguments.root, "docs", "layers.md")
    try:
        faults = check(arguments.root, table)
    except (OSError, ValueError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
