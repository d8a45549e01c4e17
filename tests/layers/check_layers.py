#!/usr/bin/env python3
"""Fails when a layer includes a header of a layer above it, when a floor of the engine includes a
floor above it or beside it, or when a plain C++ layer includes Qt.

Every layer's include path is the source root, so an upward include of a header-only type would
compile and link; this check is what keeps the layering honest."""
import pathlib
import re
import sys

# Each layer with the layers it may include (itself included).
ALLOWED = {
    "platform": {"platform"},
    "model": {"platform", "model"},
    "database": {"platform", "model", "database"},
    "engine": {"platform", "model", "database", "engine"},
    "scheduler": {"platform", "model", "database", "engine", "scheduler"},
    "setup": {"platform", "model", "database", "setup"},
    "ui": {"platform", "model", "database", "engine", "ui"},
    "tray": {"platform", "model", "database", "engine", "scheduler", "ui", "tray"},
    "app": {"platform", "model", "database", "engine", "ui", "app"},
}
# The engine's own floors, each with the floors it may include. The runner (run/) knows a kind of
# end only through its base classes; the kinds (local/, zip/, ftp/) never include one another;
# sources/ builds the ends of every kind; db/ runs the engine's schedules on all of it.
ENGINE_FLOORS = {
    "job": {"job"},
    "run": {"job", "run"},
    "local": {"job", "run", "local"},
    "zip": {"job", "run", "zip"},
    "ftp": {"job", "run", "ftp"},
    "sources": {"job", "run", "local", "zip", "ftp", "sources"},
    "db": {"job", "run", "local", "zip", "ftp", "sources", "db"},
}
WITHOUT_QT = {"platform", "model", "database", "engine", "scheduler", "setup"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Q[A-Za-z]+(/|$)")


def problems(root):
    for layer, allowed in ALLOWED.items():
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp", ".cc"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(2)
                where = f"{path.relative_to(root)}:{number}"
                top = name.split("/", 1)[0]
                if match.group(1) == '"' and "/" in name and top in ALLOWED and top not in allowed:
                    yield f"{where}: {layer}/ includes {name}, a layer above it"
                if layer == "engine" and match.group(1) == '"' and top == "engine":
                    floor = path.relative_to(folder).parts[0]
                    target = name.split("/")[1] if name.count("/") >= 2 else ""
                    allowed_floors = ENGINE_FLOORS.get(floor)
                    if allowed_floors is None:
                        yield f"{where}: engine/{floor}/ is no floor of the engine"
                    elif target not in allowed_floors:
                        yield f"{where}: engine/{floor}/ includes {name}, a floor above it or beside it"
                if layer in WITHOUT_QT and QT_HEADER.match(name):
                    yield f"{where}: {layer}/ is plain C++ and includes Qt's {name}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(problems(root))
    for line in found:
        print(line)
    print(f"layer includes: {len(found)} problem(s)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
