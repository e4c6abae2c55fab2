"""Files built to take a viewer down, for the viewers' bounds in both engines.

Usage: python3 hostile_files.py <folder>

Writes, each small on disk:
  huge-image.pdf     one page holding one 10000 x 10000 grey image
  shared-stream.pdf  50 pages that all draw one content stream of 2 million operators
  sixty-pages.pdf    60 pages, each saying its number
  deep-list.md       10,000 nested list items; deep-quote.md 10,000 nested quotes;
  nested-quote.md    a 20 KB nested quote, one level a line
  large.log          300 KB of log lines; large.json 300 KB of JSON on one line
"""

import json
import sys
import zlib
from pathlib import Path


def pdf(objects):
    """A PDF of `objects` (bytes, numbered from 1), its cross-reference table counted."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(data, extra=b""):
    packed = zlib.compress(data, 6)
    return b"<< /Length %d /Filter /FlateDecode %s>>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def pages(count, contents, resources=b"<< /Font << /F1 3 0 R >> >>"):
    """Catalog, page tree, font, then `count` pages whose contents are given by `contents(i)`:
    an object number, or bytes for a stream of its own."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    extra = []
    first_extra = 4 + count
    for i in range(count):
        content = contents(i)
        if isinstance(content, bytes):
            extra.append(stream(content))
            content = first_extra + len(extra) - 1
        kids.append(b"%d 0 R" % (4 + i))
        objects.append(
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources %s >>"
            % (content, resources)
        )
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), count)
    return objects + extra


def huge_image():
    side = 10000
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /XObject << /Im1 5 0 R >> >> >>",
        stream(b"q 612 0 0 792 0 0 cm /Im1 Do Q"),
        stream(
            bytes(side * side),
            b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 "
            % (side, side),
        ),
    ]
    return pdf(objects)


def shared_stream():
    # Short paths, each a move, a line and a stroke: three operators.
    operators = b"".join(b"%d %d m %d %d l S\n" % (i % 600, i % 780, i % 590 + 10, i % 770 + 10) for i in range(666_667))
    objects = pages(50, lambda i: 54)
    objects.append(stream(operators))
    return pdf(objects)


def sixty_pages():
    return pdf(pages(60, lambda i: b"BT /F1 36 Tf 72 700 Td (Page %d of sixty) Tj ET" % (i + 1)))


def main(folder):
    root = Path(folder)
    root.mkdir(parents=True, exist_ok=True)
    (root / "huge-image.pdf").write_bytes(huge_image())
    (root / "shared-stream.pdf").write_bytes(shared_stream())
    (root / "sixty-pages.pdf").write_bytes(sixty_pages())
    (root / "deep-list.md").write_text("- " * 10_000 + "bottom of the list\n")
    (root / "deep-quote.md").write_text(">" * 10_000 + " bottom of the quote\n")
    (root / "nested-quote.md").write_text("".join(">" * level + " level %d\n" % level for level in range(1, 200)))
    lines = []
    while sum(len(line) for line in lines) < 300_000:
        n = len(lines)
        lines.append(
            "2025-03-0%d 12:%02d:%02d INFO [worker-%d] processed batch %d in %d ms (status=ok, path=/data/run%d/{part})\n"
            % (n % 9 + 1, n % 60, n * 7 % 60, n % 16, n, n * 37 % 1000, n % 40)
        )
    lines.append("last line of the log\n")
    (root / "large.log").write_text("".join(lines))
    records = []
    while len(json.dumps(records)) < 300_000:
        n = len(records)
        records.append({"id": n, "sample": "S%05d" % n, "values": [n * 0.5, n * 1.5], "flags": {"ok": n % 3 != 0}})
    records.append({"last": "end of the records"})
    (root / "large.json").write_text(json.dumps(records))


if __name__ == "__main__":
    main(sys.argv[1])
