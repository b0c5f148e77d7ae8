#!/usr/bin/env python3
"""Refuses an #include that leaves its layer upward, however it is spelled, and one that is not
spelled from the source root.

Each folder given as FOLDER=ROOT compiles against the include root ROOT, which holds links to
that layer's folder and to those of the layers below it (see lumacast_layer in CMakeLists.txt).
Every include of the folder's files is looked up as the compiler looks it up: a quoted one
beside the including file first, then in ROOT; one in angle brackets in ROOT alone. The file it
names, with every link and ".." resolved, must lie in a folder that ROOT links to. And it must
be written once, one way: in quotes, as its path from the source root ("framework/calls/
router.hpp"), found through ROOT and not beside the including file. An include found in
neither place (a system header, or a missing one the compiler will report) is not ours to judge.

    check_includes.py SOURCE_DIR FOLDER=ROOT...

Prints one line for each include it refuses, "file:line: why", and exits 1 if there was one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".cpp", ".hpp", ".h", ".c", ".cc", ".inc")


def layer_of(path, source):
    """The top folder of the source tree that `path` lies in, or None outside the tree."""
    rel = os.path.relpath(path, source)
    if rel == os.pardir or rel.startswith(os.pardir + os.sep):
        return None
    return rel.split(os.sep)[0]


def shown_spelling(quoted, spelled):
    return f'"{spelled}"' if quoted else f"<{spelled}>"


def check_file(path, rel, root, allowed, source):
    problems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, spelled = m.group(1) == '"', m.group(2)
        beside = os.path.join(os.path.dirname(path), spelled)
        through_root = os.path.join(root, spelled)
        if quoted and os.path.isfile(beside):
            found, via_root = beside, False
        elif os.path.isfile(through_root):
            found, via_root = through_root, True
        else:
            continue
        target = os.path.realpath(found)
        layer = layer_of(target, source)
        where = f"{rel}:{number}"
        shown = os.path.relpath(target, source) if layer else target
        if layer not in allowed:
            problems.append(f'{where}: #include {shown_spelling(quoted, spelled)} '
                            f"reaches {shown}, outside the layers this file may use "
                            f"({', '.join(sorted(allowed))})")
            continue
        canonical = os.path.relpath(target, source).replace(os.sep, "/")
        if not (quoted and via_root and spelled == canonical):
            problems.append(f'{where}: #include {shown_spelling(quoted, spelled)} '
                            f'is spelled "{canonical}": an include names its file from the source root')
    return problems


def check(source, folders):
    source = os.path.realpath(source)
    problems = []
    for folder, root in folders:
        allowed = set(os.listdir(root))
        for dirpath, dirnames, filenames in os.walk(os.path.join(source, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCES):
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, source).replace(os.sep, "/")
                    problems += check_file(path, rel, root, allowed, source)
    return problems


def main(argv):
    if len(argv) < 3 or not all("=" in a for a in argv[2:]):
        print("usage: check_includes.py SOURCE_DIR FOLDER=ROOT...", file=sys.stderr)
        return 2
    folders = [tuple(a.split("=", 1)) for a in argv[2:]]
    problems = check(argv[1], folders)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
