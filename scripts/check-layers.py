#!/usr/bin/env python3
"""Keeps the back end's layers: what each part may include, and how long a function may grow.

Prints one line per violation and exits 1 when there is any. `check-layers.py [root]` scans the
repository at root (by default the one this script lies in).
"""

import re
import sys
from pathlib import Path

# The core modules in order: a module includes only its own files and modules of earlier steps.
# docs/ARCHITECTURE.md describes the same order; a module added to core/ must be placed here.
CORE_STEPS = [
    ["support"],
    ["environment", "json_rpc", "updater", "usage", "web_assets", "web_images"],
    ["account", "browser_mcp", "jupyter", "literature_mcp_proxy", "workspace"],
    ["compute", "config", "kernels", "provenance", "snapshots"],
    ["runs", "runtime", "system_status"],
    ["agent_files", "runs_index"],
    ["gateway"],
]
STEP_OF = {module: step for step, modules in enumerate(CORE_STEPS) for module in modules}

# Top-level folders of ours that a quoted include may start with.
OWN_ROOTS = ("core/", "app/", "platform/", "tools/", "tests/", "tamsu/")
PLATFORM_MAY_INCLUDE = ("core/support/", "tamsu/platform/")

MAX_FUNCTION_LINES = 150
# Functions that are one table of rows, not steps; each says why it may be longer.
LONG_TABLES = {
    # Every command in one place, one row each: the build renders the front end's argument types from it.
    ("app/commands/command_table.cpp", "command_table"),
}
SOURCE_SUFFIXES = {".cpp", ".h", ".cc", ".hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def sources(root, top):
    for path in sorted((root / top).rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file() and not path.stem.endswith("_test"):
            yield path


def include_violations(root):
    found = []
    for top in ("core", "platform"):
        for path in sources(root, top):
            name = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                included = match.group(1)
                where = f"{name}:{line}"
                if not included.startswith(OWN_ROOTS):
                    continue
                if included.startswith("app/"):
                    found.append(f"{where}: {top}/ includes app/ ({included})")
                elif top == "platform" and not included.startswith(PLATFORM_MAY_INCLUDE):
                    found.append(f"{where}: platform/ includes only core/support of ours, not {included}")
                elif top == "core":
                    found.extend(core_order_violation(where, path.relative_to(root / "core").parts[0], included))
    return found


def core_order_violation(where, module, included):
    if not included.startswith("core/"):
        return []
    other = included.split("/")[1]
    # A module without a step is reported once, by main.
    if other == module or module not in STEP_OF or other not in STEP_OF:
        return []
    if STEP_OF[other] >= STEP_OF[module]:
        return [
            f"{where}: core/{module} (step {STEP_OF[module] + 1}) includes core/{other} "
            f"(step {STEP_OF[other] + 1}), which is not an earlier step"
        ]
    return []


def blank_out(text):
    """The text with comments, string and character literals and preprocessor lines replaced by
    spaces, newlines kept, so that braces count and line numbers stay."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                out.append("\n" if text[i] == "\n" else " ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            end = n if end < 0 else end + len(raw.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
            out.append(" ")  # a digit separator
            i += 1
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


CONTROL = re.compile(r"^\s*(if|for|while|switch|catch|do|else|try)\b")
ACCESS_LABEL = re.compile(r"^\s*(public|private|protected)\s*:(?!:)")
OPERATOR = re.compile(r"\boperator\s*[^\s(]*")
AGGREGATE = re.compile(r"\b(class|struct|union|enum|namespace)\b|extern\s*$")


def long_functions(name, text):
    """Functions whose lines, from the first of the signature to the closing brace, exceed the
    bound. Only braces at namespace or class scope can open a function; everything inside one
    belongs to it (lambdas and local classes included)."""
    code = blank_out(text)
    found = []
    header_start = 0
    i = 0
    while i < len(code):
        c = code[i]
        if c in ";}":
            header_start = i + 1  # a "}" here closes a namespace or class
        elif c == "{":
            header = ACCESS_LABEL.sub(lambda m: " " * len(m.group(0)), code[header_start:i])
            if AGGREGATE.search(header) and "(" not in header:
                header_start = i + 1  # a namespace or class: its members are read one by one
            else:
                end = matching_brace(code, i)
                if is_function_header(header):
                    found.extend(too_long(name, code, header_start + len(header) - len(header.lstrip()), end))
                # Else data or an initialiser, skipped whole.
                i = end
                header_start = end + 1
        i += 1
    return found


def is_function_header(header):
    return ")" in header and "=" not in OPERATOR.sub("", header).split("(")[0] and not CONTROL.match(header)


def too_long(name, code, first, end):
    first_line = code.count("\n", 0, first) + 1
    lines = code.count("\n", 0, end) + 1 - first_line + 1
    signature = " ".join(code[first : code.index("{", first)].split())
    function = signature.split("(")[0].split()[-1].split("::")[-1]
    if lines <= MAX_FUNCTION_LINES or (name, function) in LONG_TABLES:
        return []
    return [f"{name}:{first_line}: function of {lines} lines (at most {MAX_FUNCTION_LINES}): {signature[:100]}"]


def matching_brace(code, start):
    depth = 0
    for j in range(start, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


def length_violations(root):
    found = []
    for top in ("core", "app", "platform"):
        for path in sources(root, top):
            found.extend(long_functions(path.relative_to(root).as_posix(), path.read_text("utf-8", "replace")))
    return found


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    modules = sorted(p.name for p in (root / "core").iterdir() if p.is_dir())
    unplaced = [f"core/{m}: no step in the core module order (scripts/check-layers.py)" for m in modules
                if m not in STEP_OF]
    violations = unplaced + include_violations(root) + length_violations(root)
    for line in violations:
        print(line)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
