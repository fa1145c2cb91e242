#!/usr/bin/env python3
"""Checks that every #include "..." under src/, tools/ and examples/ points
down a layer, by the arrows of tools/layers.txt.

    tools/check_layers.py [ROOT]     ROOT is the source tree (default: the one
                                     this script is in)

Prints each include that is not allowed as FILE:LINE: FROM -> TO and exits 1;
exits 0 when every include keeps to the layers. tests/, fuzz/ and bench/ are not
read: they may include anything.
"""

import os
import re
import sys

SCANNED = ("src", "tools", "examples")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    """The layers file as {folder: [folders it names]}, and its errors."""
    arrows, lines, errors = {}, {}, []
    with open(path, encoding="utf-8") as layers:
        for number, line in enumerate(layers, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            folder, below = words[0], words[1:]
            if folder in arrows:
                errors.append(f"{path}:{number}: {folder} is listed twice")
            arrows[folder], lines[folder] = below, number
    for folder, below in arrows.items():
        for other in below:
            if other not in arrows:
                errors.append(f"{path}:{lines[folder]}: {folder} names {other}, which is not a layer")
    return arrows, lines, errors


def reach(arrows):
    """For each layer, every layer it may include: its own and, following the
    arrows on, all below it."""
    reached = {}
    for folder in arrows:
        seen, todo = set(), list(arrows[folder])
        while todo:
            other = todo.pop()
            if other in seen or other not in arrows:
                continue
            seen.add(other)
            todo.extend(arrows[other])
        reached[folder] = seen
    return reached


def layer_of(name, layers):
    """The layer a path as it is included (or a file's path below its root)
    falls in: the longest layer folder it lies under, or None."""
    best = None
    for folder in layers:
        if name == folder or name.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def include_name(root, path):
    """A file's path as it would be included: below src/, or from the root."""
    relative = os.path.relpath(path, root).replace(os.sep, "/")
    return relative[len("src/"):] if relative.startswith("src/") else relative


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers_path = os.path.join(root, "tools", "layers.txt")
    arrows, lines, errors = read_layers(layers_path)
    reached = reach(arrows)
    shown = os.path.relpath(layers_path, root)
    for folder in arrows:
        if folder in reached[folder]:
            errors.append(f"{shown}:{lines[folder]}: {folder} reaches itself through its arrows (a cycle)")

    files = includes = 0
    for top in SCANNED:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, root)
                source = layer_of(include_name(root, path), arrows)
                if source is None:
                    errors.append(f"{shown}: its folder is in no layer of tools/layers.txt")
                    continue
                files += 1
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        includes += 1
                        included = match.group(1)
                        beside = os.path.normpath(os.path.join(folder, included))
                        if os.path.exists(beside):
                            target = layer_of(include_name(root, beside), arrows)
                        else:
                            target = layer_of(included, arrows)
                        if target is None:
                            errors.append(f'{shown}:{number}: {source} -> ? ("{included}" is in no layer)')
                        elif target != source and target not in reached[source]:
                            allowed = ", ".join(sorted(reached[source])) or "nothing but itself"
                            errors.append(f'{shown}:{number}: {source} -> {target} ("{included}") points up or '
                                          f"sideways; {source} may include {allowed}")

    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} include(s) break the layers of {os.path.relpath(layers_path, root)}")
        return 1
    print(f"{includes} includes in {files} files keep to the layers of {os.path.relpath(layers_path, root)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
