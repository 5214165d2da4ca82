#!/usr/bin/env python3
"""Fails when the folders of the programs' code include each other in a circle (platform/messages
including platform/capture while platform/capture includes platform/messages): a folder's headers
and sources may include a folder that never includes them back, directly or through others.
A program's main.cpp, which wires every part together, is left out. Prints each circle found.
Usage: scripts/include-cycles.py [ROOT]"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else __file__).resolve()
if root.is_file():
    root = root.parent.parent
folders = ["platform", "jukebox", "player", "media", "tools"]
include = re.compile(r'^\s*#\s*include\s*"([^"]+)/[^/"]+"', re.MULTILINE)

edges = {}
for folder in folders:
    for source in sorted((root / folder).rglob("*")):
        if source.suffix not in (".cpp", ".h") or source.name == "main.cpp" or not source.is_file():
            continue
        here = source.parent.relative_to(root).as_posix()
        for target in include.findall(source.read_text(errors="replace")):
            if target != here and (root / target).is_dir():
                edges.setdefault(here, {}).setdefault(target, source.relative_to(root).as_posix())

# Tarjan's strongly connected components: each one of more than one folder is a circle.
index, low, stack, on_stack, circles = {}, {}, [], set(), []


def visit(folder):
    index[folder] = low[folder] = len(index)
    stack.append(folder)
    on_stack.add(folder)
    for target in edges.get(folder, {}):
        if target not in index:
            visit(target)
            low[folder] = min(low[folder], low[target])
        elif target in on_stack:
            low[folder] = min(low[folder], index[target])
    if low[folder] == index[folder]:
        component = []
        while True:
            member = stack.pop()
            on_stack.discard(member)
            component.append(member)
            if member == folder:
                break
        if len(component) > 1:
            circles.append(sorted(component))


for folder in sorted(edges):
    if folder not in index:
        visit(folder)
for circle in circles:
    print("folders including each other:", ", ".join(circle))
    for a in circle:
        for b, by in sorted(edges.get(a, {}).items()):
            if b in circle:
                print(f"  {a} -> {b} ({by})")
sys.exit(1 if circles else 0)
