#!/usr/bin/env python3
"""What Node.js the npm trees need, read from their lockfiles' `engines` fields.

Usage:
  fitting-node.py requirement            the ranges every fitting Node must satisfy
  fitting-node.py fits VERSION           exit 0 when VERSION satisfies them all
  fitting-node.py pinned FIELD           the pinned Node's package, version or integrity
  fitting-node.py check-pin              exit 0 when the pinned Node fits the lockfiles; else says
                                         which range it misses
  fitting-node.py verify FILE INTEGRITY  exit 0 when FILE has the "sha512-..." digest INTEGRITY
"""

import base64
import hashlib
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The Node that set-up fetches where the system's does not fit: one release with its digest, raised
# by hand (and checked here against the lockfiles), never the registry's newest of the day.
PIN = ROOT / "tools" / "node" / "pinned-node.json"

# The trees whose code Node itself runs. The agent browser's package carries a native program
# and the goal plugin runs inside the agent server's own runtime, so what their packages ask of
# Node (npm warns EBADENGINE there) binds nothing that runs.
NODE_RUN_TREES = ["frontend", "tests/fakes/mcp-connectors"]

VERSION = re.compile(r"^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:-[0-9A-Za-z.-]+)?$")


def parse_partial(text):
    """The numbers given, up to the first wildcard: "20.19" gives [20, 19], "1.x" gives [1]."""
    match = VERSION.match(text)
    if not match:
        raise ValueError(f"not a version: {text}")
    numbers = []
    for part in match.groups():
        if part is None or not part.isdigit():
            break
        numbers.append(int(part))
    return numbers


def padded(numbers):
    return tuple(numbers + [0] * (3 - len(numbers)))


def bumped(numbers):
    """The first version above every version that starts with `numbers`."""
    return padded(numbers[:-1] + [numbers[-1] + 1])


def comparator_bounds(text):
    """One comparator as a list of (operator, version) checks."""
    match = re.match(r"^(>=|<=|>|<|=|\^|~)?\s*(.*)$", text)
    operator, version = match.group(1) or "", match.group(2)
    numbers = parse_partial(version)
    if not numbers:
        return [] if operator in ("", "=", ">=", "^", "~", "<=") else [("<", (0, 0, 0))]
    low = padded(numbers)
    if operator in ("", "="):
        return [("=", low)] if len(numbers) == 3 else [(">=", low), ("<", bumped(numbers))]
    if operator == "^":
        first = next((at for at, number in enumerate(numbers) if number != 0), len(numbers) - 1)
        return [(">=", low), ("<", bumped(numbers[: first + 1]))]
    if operator == "~":
        return [(">=", low), ("<", bumped(numbers[:2]))]
    if operator == ">":
        return [(">", low)] if len(numbers) == 3 else [(">=", bumped(numbers))]
    if operator == "<=":
        return [("<=", low)] if len(numbers) == 3 else [("<", bumped(numbers))]
    return [(operator, low)]


def range_sets(text):
    """A range as alternatives, each a list of checks that must all hold."""
    alternatives = []
    for alternative in text.split("||"):
        alternative = alternative.strip()
        hyphen = re.match(r"^(\S+)\s+-\s+(\S+)$", alternative)
        if hyphen:
            checks = comparator_bounds(">=" + hyphen.group(1)) + comparator_bounds("<=" + hyphen.group(2))
        else:
            alternative = re.sub(r"(>=|<=|>|<|=|\^|~)\s+", r"\1", alternative)
            checks = [check for part in alternative.split() for check in comparator_bounds(part)]
        alternatives.append(checks)
    return alternatives


def holds(operator, left, right):
    return {
        "=": left == right,
        ">=": left >= right,
        "<=": left <= right,
        ">": left > right,
        "<": left < right,
    }[operator]


def satisfies(version, text):
    return any(all(holds(op, version, bound) for op, bound in checks) for checks in range_sets(text))


def requirements(tool="node"):
    """Each distinct range, with the first package that asks for it."""
    found = {}
    for tree in NODE_RUN_TREES:
        lock = json.loads((ROOT / tree / "package-lock.json").read_text())
        for name, package in lock.get("packages", {}).items():
            engines = package.get("engines")
            if isinstance(engines, dict) and isinstance(engines.get(tool), str):
                found.setdefault(engines[tool], f"{tree}: {name or '(root)'}")
    return found


def release(text):
    match = re.match(r"^v?(\d+)\.(\d+)\.(\d+)$", text.strip())
    return tuple(int(part) for part in match.groups()) if match else None


def fits(text, tool="node"):
    version = release(text)
    return version is not None and all(satisfies(version, wanted) for wanted in requirements(tool))


def main(arguments):
    command = arguments[0] if arguments else ""
    if command == "requirement":
        for wanted, asker in sorted(requirements().items()):
            print(f"{wanted}  ({asker})")
        return 0
    if command == "fits" and len(arguments) == 2:
        return 0 if fits(arguments[1], "node") else 1
    if command == "fits-npm" and len(arguments) == 2:
        return 0 if fits(arguments[1], "npm") else 1
    if command == "pinned" and len(arguments) == 2 and arguments[1] in ("package", "version", "integrity"):
        print(json.loads(PIN.read_text())[arguments[1]])
        return 0
    if command == "check-pin":
        pinned = json.loads(PIN.read_text())["version"]
        missed = [f"{wanted}  ({asker})" for wanted, asker in sorted(requirements().items())
                  if not satisfies(release(pinned), wanted)]
        for line in missed:
            print(f"the pinned node {pinned} ({PIN.relative_to(ROOT)}) does not fit {line}", file=sys.stderr)
        return 1 if missed else 0
    if command == "verify" and len(arguments) == 3:
        algorithm, _, expected = arguments[2].partition("-")
        if algorithm != "sha512":
            return 1
        digest = hashlib.sha512(Path(arguments[1]).read_bytes()).digest()
        return 0 if base64.b64encode(digest).decode() == expected else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
