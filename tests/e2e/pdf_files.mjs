// The PDFs a researcher's tools write, for the viewers' tests: one written by python3 by hand,
// with a line of text and an OpenAction script that would mark the page, and one written by R's
// pdf() device.
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

/** The words on each file's first page, by file name. */
export const PDF_WORDS = { 'python.pdf': 'Michaelis constant from Python', 'r.pdf': 'Rates measured in R' };

// The cross-reference table is counted by hostile_files.py's writer.
const PYTHON_PDF = String.raw`
import sys
sys.path.insert(0, sys.argv[2])
from hostile_files import pdf
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
    b" /Resources << /Font << /F1 6 0 R >> >> >>",
    None,
    b"<< /Type /Action /S /JavaScript /JS (document.title = 'ran'; parent.document.title = 'ran';) >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
text = b"BT /F1 28 Tf 72 700 Td (Michaelis constant from Python) Tj ET 0 0 1 rg 72 400 300 200 re f"
objects[3] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
open(sys.argv[1], "wb").write(pdf(objects))
`;

/** Writes python.pdf and r.pdf into `directory`. */
export function writePdfs(directory) {
  execFileSync('/usr/bin/python3', ['-c', PYTHON_PDF, join(directory, 'python.pdf'), dirname(fileURLToPath(import.meta.url))], {
    timeout: 60000,
  });
  execFileSync(
    'Rscript',
    ['-e', `pdf(commandArgs(TRUE)[1]); plot(1:10, main = "${PDF_WORDS['r.pdf']}"); invisible(dev.off())`, join(directory, 'r.pdf')],
    { timeout: 120000 },
  );
}
