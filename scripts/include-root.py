#!/usr/bin/env python3
"""Rewrites every include of a project header to its path from the repository's root, the one
include root of the build: `#include "platform/messages/MessageWindow.h"`, never a path relative
to the including file or to some target's own folder. Run from anywhere; prints what it changed
and fails on an include that more than one header could mean."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
folders = ["jukebox", "platform", "player", "tools", "tests", "bench", "fuzz"]
# Folders that were once include roots of their own, searched in this order after the file's own.
old_roots = ["", "platform", "jukebox", "jukebox/core", "jukebox/core/elements", "platform/profile",
             "player", "tests", "tests/player", "tests/support", "tests/faults", "bench/player",
             "bench/library"]
include = re.compile(r'^(\s*#\s*include\s*)([<"])([^>"]+)[>"](.*)$')

def resolve(source, name):
    found = []
    for base in [source.parent] + [root / r for r in old_roots]:
        candidate = (base / name).resolve()
        if candidate.is_file() and root in candidate.parents and candidate not in found:
            found.append(candidate)
    return found

changed, ambiguous = 0, []
for folder in folders:
    for source in sorted((root / folder).rglob("*")):
        if source.suffix not in (".cpp", ".h") or not source.is_file():
            continue
        lines = source.read_text().splitlines(keepends=True)
        out = []
        for line in lines:
            m = include.match(line)
            if m:
                found = resolve(source, m.group(3))
                if len(found) > 1 and found[0] != (source.parent / m.group(3)).resolve():
                    ambiguous.append(f"{source.relative_to(root)}: {m.group(3)} -> "
                                     + ", ".join(str(f.relative_to(root)) for f in found))
                if found:
                    path = found[0].relative_to(root).as_posix()
                    line = f'{m.group(1)}"{path}"{m.group(4)}\n'
            out.append(line)
        if out != lines:
            source.write_text("".join(out))
            changed += 1
print(f"{changed} files changed")
if ambiguous:
    print("ambiguous includes:\n  " + "\n  ".join(ambiguous))
    sys.exit(1)
