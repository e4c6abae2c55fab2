#!/usr/bin/env python3
"""Keeps docs/ARCHITECTURE.md a whole map: it names every folder of core/, app/, platform/ and
frontend/src/, and every unit at app/'s top.

A folder counts as named when some `quoted` text of the map starts with its path and a slash;
an app unit when some quoted text names `app/unit.` or `unit.` (as in `entry.*`). Prints one line
per unnamed folder or unit and exits 1 when there is any. `check-architecture-map.py [root]`.
"""

import re
import sys
from pathlib import Path


def folders(root):
    # The folders right under each tree; platform/ is small and nested, so all of its folders.
    for top in ("core", "app", "frontend/src"):
        yield from (p for p in sorted((root / top).iterdir()) if p.is_dir() and p.name != "node_modules")
    yield from (p for p in sorted((root / "platform").rglob("*")) if p.is_dir())


def app_units(root):
    return sorted({p.stem for p in (root / "app").iterdir() if p.suffix in (".h", ".cpp") and p.is_file()})


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    quoted = re.findall(r"`([^`\n]+)`", (root / "docs" / "ARCHITECTURE.md").read_text(encoding="utf-8"))
    missing = []
    for folder in folders(root):
        name = folder.relative_to(root).as_posix() + "/"
        if not any(text.startswith(name) for text in quoted):
            missing.append(f"docs/ARCHITECTURE.md does not name the folder {name}")
    for unit in app_units(root):
        if not any(text.startswith((f"app/{unit}.", f"{unit}.")) for text in quoted):
            missing.append(f"docs/ARCHITECTURE.md does not name app/{unit}")
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
