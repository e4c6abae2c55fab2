#!/usr/bin/env python3
"""Summarise a CSV or TSV table: one line per column with its type, missing values and range.

Usage: python3 table_summary.py FILE [--sep SEP]

For each column prints the inferred kind (number or text), the count of non-empty values, the
count of missing ones, and for numbers the minimum, mean and maximum, for text the number of
distinct values and the most frequent one. Reads the file once, row by row, with only the
standard library, so it works on tables of any length. The separator is guessed from the file
name (.tsv/.tab: tab, else comma) unless --sep is given.
"""

import argparse
import csv
import math
import sys
from collections import Counter

MISSING = {"", "na", "nan", "null", "none", "n/a", "-"}
MAX_DISTINCT = 10000


def number(text):
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def summarise(rows, header):
    columns = [
        {"name": name, "present": 0, "missing": 0, "numbers": 0, "sum": 0.0, "min": None, "max": None, "texts": Counter()}
        for name in header
    ]
    for row in rows:
        for index, column in enumerate(columns):
            cell = row[index].strip() if index < len(row) else ""
            if cell.lower() in MISSING:
                column["missing"] += 1
                continue
            column["present"] += 1
            value = number(cell)
            if value is None:
                if len(column["texts"]) < MAX_DISTINCT or cell in column["texts"]:
                    column["texts"][cell] += 1
                continue
            column["numbers"] += 1
            column["sum"] += value
            column["min"] = value if column["min"] is None else min(column["min"], value)
            column["max"] = value if column["max"] is None else max(column["max"], value)
    return columns


def describe(column):
    head = f"{column['name']}: {column['present']} values, {column['missing']} missing"
    if column["present"] and column["numbers"] == column["present"]:
        mean = column["sum"] / column["numbers"]
        return f"{head}; number, min {column['min']:g}, mean {mean:g}, max {column['max']:g}"
    if not column["present"]:
        return f"{head}; empty"
    distinct = len(column["texts"])
    more = "+" if distinct >= MAX_DISTINCT else ""
    common, count = column["texts"].most_common(1)[0] if column["texts"] else ("", 0)
    return f"{head}; text, {distinct}{more} distinct, most frequent {common!r} ({count})"


def main():
    parser = argparse.ArgumentParser(description="Summarise the columns of a CSV or TSV table.")
    parser.add_argument("file")
    parser.add_argument("--sep", help="column separator (default: from the file name)")
    arguments = parser.parse_args()
    separator = arguments.sep or ("\t" if arguments.file.lower().endswith((".tsv", ".tab")) else ",")
    with open(arguments.file, newline="", encoding="utf-8", errors="replace") as handle:
        rows = csv.reader(handle, delimiter=separator)
        header = next(rows, None)
        if header is None:
            sys.exit(f"{arguments.file} is empty")
        count = 0

        def counted():
            nonlocal count
            for row in rows:
                count += 1
                yield row

        columns = summarise(counted(), header)
    print(f"{arguments.file}: {count} rows, {len(header)} columns")
    for column in columns:
        print(describe(column))


if __name__ == "__main__":
    main()
