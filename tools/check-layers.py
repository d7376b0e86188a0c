#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers.

src/ has four layers, highest first: app (the program), browser (the web view
host and page messages), search (engines and search logic), shell (platform
services). A file may include from its own layer and the layers below it;
resources/ includes nothing of ours. Prints each include that points up (or
names a folder that is not a layer) and exits 1 when there is any.
"""
import pathlib
import re
import sys

LAYERS = ["shell", "search", "browser", "app"]  # lowest first
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank(folder):
    return LAYERS.index(folder) if folder in LAYERS else None


def main(root):
    src = pathlib.Path(root) / "src"
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".rc") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        own = rank(folder)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if "/" not in target:  # a file beside it, same layer
                continue
            to = rank(target.split("/", 1)[0])
            if own is None or to is None or to > own:
                bad.append(f"{path.relative_to(root)}:{number}: {folder}/ includes \"{target}\"")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)))
