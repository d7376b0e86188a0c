#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers, and that each
file reaches only its own platform.

src/ has four layers, highest first: app (the program), browser (the web view
host and page messages), search (engines and search logic), shell (platform
services). A file may include from its own layer and the layers below it;
resources/ includes nothing of ours.

Every source is portable, Windows glue (*_win.cpp, and main.cpp) or GTK glue
(*_gtk.cpp). A header of ours belongs to the platform whose headers it reaches,
itself or through the headers of ours that it includes. Portable sources reach
no platform; Windows glue never reaches GTK's headers and GTK glue never
Windows'.

Prints each include that breaks a rule and exits 1 when there is any.
"""
import pathlib
import re
import sys

LAYERS = ["shell", "search", "browser", "app"]  # lowest first
OURS = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
WINDOWS_HEADERS = re.compile(r"^(windows|commctrl|objbase|shellapi|shlobj|winreg|wincodec|ole2|unknwn)\.h$", re.I)
GTK_HEADERS = re.compile(r"^(gtk|gdk|gio|glib|glib-object|gobject|webkit2|jsc|atk|epoxy)(/|\.h$)")


def rank(folder):
    return LAYERS.index(folder) if folder in LAYERS else None


def platform_of_name(path):
    if path.name == "main.cpp" or path.stem.endswith("_win"):
        return "windows"
    if path.stem.endswith("_gtk"):
        return "gtk"
    return None


def includes(path):
    ours, system = [], []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if m := OURS.match(line):
            ours.append((number, m.group(1)))
        elif m := SYSTEM.match(line):
            system.append((number, m.group(1)))
    return ours, system


def resolve(src, path, target):
    return (path.parent / target) if "/" not in target else (src / target)


def main(root):
    root = pathlib.Path(root)
    src = root / "src"
    files = sorted(p for p in src.rglob("*") if p.suffix in (".cpp", ".h", ".rc") and p.is_file())
    parsed = {p: includes(p) for p in files}

    # The platforms each file reaches: its own system includes, then those of
    # the headers of ours it includes, to a fixed point.
    reaches = {}
    for p, (_, system) in parsed.items():
        found = set()
        for _, name in system:
            if WINDOWS_HEADERS.match(name):
                found.add("windows")
            elif GTK_HEADERS.match(name):
                found.add("gtk")
        reaches[p] = found
    changed = True
    while changed:
        changed = False
        for p, (ours, _) in parsed.items():
            for _, target in ours:
                header = resolve(src, p, target)
                extra = reaches.get(header, set()) - reaches[p]
                if extra:
                    reaches[p] |= extra
                    changed = True

    bad = []
    for p in files:
        rel = p.relative_to(root)
        folder = p.relative_to(src).parts[0]
        own = rank(folder)
        ours, system = parsed[p]
        for number, target in ours:
            if "/" in target:  # a file beside it is the same layer
                to = rank(target.split("/", 1)[0])
                if own is None or to is None or to > own:
                    bad.append(f"{rel}:{number}: {folder}/ includes \"{target}\"")
        if p.suffix != ".cpp":
            continue
        allowed = platform_of_name(p)
        for platform in sorted(reaches[p] - {allowed}):
            kind = "portable" if allowed is None else allowed
            bad.append(f"{rel}: {kind} source reaches {platform} headers")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)))
