#!/usr/bin/env python3
"""Describe a large data file without loading it: format, size, shape and a schema sample.

Usage: large_file_probe.py FILE

Prints one JSON object on standard output. Only the first megabyte or so is read; counts for
bigger files are estimated from the bytes per line of that sample and marked "approx".
"""

import csv
import gzip
import io
import json
import os
import sys

SAMPLE_BYTES = 1 << 20
SAMPLE_ROWS = 200
MAX_COLUMNS = 200

FORMATS = {
    ".csv": "csv",
    ".tsv": "tsv",
    ".tab": "tsv",
    ".txt": "text",
    ".fastq": "fastq",
    ".fq": "fastq",
    ".fasta": "fasta",
    ".fa": "fasta",
    ".fna": "fasta",
    ".vcf": "vcf",
    ".jsonl": "jsonl",
    ".ndjson": "jsonl",
    ".parquet": "parquet",
    ".h5": "hdf5",
    ".hdf5": "hdf5",
    ".h5ad": "h5ad",
    ".bam": "bam",
}


def human_size(size):
    value = float(size)
    for unit in ("B", "KB", "MB", "GB", "TB"):
        if value < 1024 or unit == "TB":
            return f"{value:.0f} {unit}" if unit == "B" else f"{value:.1f} {unit}"
        value /= 1024
    return f"{size} B"


def detect_format(path):
    name = path.lower()
    gzipped = name.endswith(".gz")
    if gzipped:
        name = name[:-3]
    extension = os.path.splitext(name)[1]
    return FORMATS.get(extension, extension.lstrip(".") or "unknown"), gzipped


def read_sample(path, gzipped):
    """The first SAMPLE_BYTES of the (decompressed) content and whether that was all of it."""
    opener = gzip.open if gzipped else open
    with opener(path, "rb") as handle:
        data = handle.read(SAMPLE_BYTES + 1)
    complete = len(data) <= SAMPLE_BYTES
    data = data[:SAMPLE_BYTES]
    if not complete:
        cut = data.rfind(b"\n")
        if cut > 0:
            data = data[: cut + 1]
    return data.decode("utf-8", errors="replace"), complete


def estimate(count_in_sample, sample_text, size, complete, gzipped):
    """An exact count for a file read whole, else one scaled by bytes (None for gzip)."""
    if complete:
        return count_in_sample, True
    if gzipped or not sample_text:
        return None, False
    sample_size = len(sample_text.encode("utf-8"))
    return int(count_in_sample * size / sample_size), False


def dtype_of(values):
    present = [v for v in values if v not in ("", "NA", "NaN", "nan", "null", "None")]
    if not present:
        return "empty"
    for kind, convert in (("int", int), ("float", float)):
        try:
            for value in present:
                convert(value)
            return kind
        except ValueError:
            continue
    if all(v.lower() in ("true", "false") for v in present):
        return "bool"
    return "str"


def probe_table(report, text, delimiter, size, complete, gzipped):
    rows = list(csv.reader(io.StringIO(text), delimiter=delimiter))
    rows = [row for row in rows if row]
    if not rows:
        report["note"] = "the file holds no rows"
        return
    header, body = rows[0], rows[1:]
    report["n_columns"] = len(header)
    sample = body[:SAMPLE_ROWS]
    report["columns"] = [
        {"name": name, "dtype": dtype_of([row[i] for row in sample if i < len(row)])}
        for i, name in enumerate(header[:MAX_COLUMNS])
    ]
    count, exact = estimate(len(body), text, size, complete, gzipped)
    if exact:
        report["num_rows"] = count
    elif count is not None:
        report["approx_rows"] = count
    report["hint"] = (
        "Read it in chunks (pandas.read_csv(..., chunksize=100_000)) or query it with DuckDB "
        "instead of loading it whole."
    )


def probe_fastq(report, text, size, complete, gzipped):
    lines = text.splitlines()
    lengths = [len(lines[i]) for i in range(1, len(lines), 4)]
    reads = len(lines) // 4
    if lengths:
        report["read_length"] = {
            "min": min(lengths),
            "max": max(lengths),
            "mean": round(sum(lengths) / len(lengths), 1),
        }
    count, exact = estimate(reads, text, size, complete, gzipped)
    if count is not None:
        report["approx_reads"] = count
    if not exact and count is None:
        report["note"] = "read counts are not estimated for compressed files"


def probe_fasta(report, text, size, complete, gzipped):
    headers = sum(1 for line in text.splitlines() if line.startswith(">"))
    count, _ = estimate(headers, text, size, complete, gzipped)
    if count is not None:
        report["approx_sequences"] = count


def probe_vcf(report, text, size, complete, gzipped):
    variants = 0
    for line in text.splitlines():
        if line.startswith("#CHROM"):
            report["samples"] = line.rstrip("\n").split("\t")[9:][:50]
        elif line and not line.startswith("#"):
            variants += 1
    count, _ = estimate(variants, text, size, complete, gzipped)
    if count is not None:
        report["approx_variants"] = count


def probe_jsonl(report, text, size, complete, gzipped):
    lines = [line for line in text.splitlines() if line.strip()]
    keys = []
    for line in lines[:SAMPLE_ROWS]:
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if isinstance(record, dict):
            keys.extend(k for k in record if k not in keys)
    if keys:
        report["n_columns"] = len(keys)
        report["columns"] = [{"name": k, "dtype": "json"} for k in keys[:MAX_COLUMNS]]
    count, exact = estimate(len(lines), text, size, complete, gzipped)
    if exact:
        report["num_rows"] = count
    elif count is not None:
        report["approx_rows"] = count


def probe(path):
    size = os.path.getsize(path)
    kind, gzipped = detect_format(path)
    report = {"format": kind, "size": human_size(size), "gzipped": gzipped}
    if kind in ("parquet", "hdf5", "h5ad", "bam"):
        report["note"] = f"{kind} files are binary; open them with a library that reads them lazily"
        return report
    text, complete = read_sample(path, gzipped)
    if kind in ("csv", "tsv", "text"):
        delimiter = "\t" if kind == "tsv" else ","
        if kind == "text":
            first = text.split("\n", 1)[0]
            delimiter = "\t" if first.count("\t") > first.count(",") else ","
        probe_table(report, text, delimiter, size, complete, gzipped)
    elif kind == "fastq":
        probe_fastq(report, text, size, complete, gzipped)
    elif kind == "fasta":
        probe_fasta(report, text, size, complete, gzipped)
    elif kind == "vcf":
        probe_vcf(report, text, size, complete, gzipped)
    elif kind == "jsonl":
        probe_jsonl(report, text, size, complete, gzipped)
    else:
        lines, _ = estimate(text.count("\n"), text, size, complete, gzipped)
        if lines is not None:
            report["approx_rows"] = lines
        report["note"] = "unknown format: only lines were counted"
    return report


def main():
    if len(sys.argv) != 2:
        print("usage: large_file_probe.py FILE", file=sys.stderr)
        return 2
    path = sys.argv[1]
    try:
        report = probe(path)
    except (OSError, EOFError, gzip.BadGzipFile) as error:
        report = {"error": f"could not read {os.path.basename(path)}: {error}"}
    print(json.dumps(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())
