/*
 * Holds the two programs that run notebook cells, one in Python and one in R, as raw string
 * literals, and hands them out as views. Each program loops over its standard input, runs one cell
 * at a time in a namespace that lasts across cells, and answers with a JSON line whose members are
 * id, ok, stdout, result and error, in that order. They differ in how code arrives: the Python one
 * takes it inside a JSON request, the R one reads it from a file. Whatever reads the replies
 * depends on these formats, so both sides must change together.
 */
#include "core/kernels/bridge_scripts.h"

namespace tamsu {

namespace {

// main() must copy descriptors 0 and 1 before it redirects them, or replies would land in the
// capture file. A cell such as "x = 2" then "x * 3" fails to compile as one expression, so its
// body is executed and its last expression evaluated, giving "6". Output goes to the capture file
// and comes back through text(). When trim() meets a 10 MiB file, head keeps 8 MiB and cut becomes
// 2 MiB; 3 MiB more through sys.stdout only raises cut to 5 MiB. head, cut and unchecked are
// shared with the watcher thread, so they change under the lock.
constexpr std::string_view python_bridge =
    R"BRIDGE(# Notebook kernel bridge: runs one cell per request line in one shared namespace and answers
# with one JSON line per cell.
import ast
import fcntl
import json
import os
import sys
import tempfile
import threading
import time
import traceback


class CaptureWriter:
    """A cell's sys.stdout or sys.stderr. It writes straight to its descriptor, unbuffered, so
    that its text keeps its place among what child processes and native code write there."""

    encoding = "utf-8"
    errors = "surrogateescape"

    def __init__(self, fd, name, capture):
        self._fd = fd
        self.name = name
        self._capture = capture
        self.buffer = os.fdopen(fd, "wb", buffering=0, closefd=False)
        self.closed = False

    def write(self, text):
        if not isinstance(text, str):
            raise TypeError("write() argument must be str, not " + type(text).__name__)
        capture = self._capture
        if capture.head is not None and text.isascii() and capture.count_cut(len(text)):
            return len(text)
        try:
            data = text.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            data = text.encode("utf-8", "surrogatepass")
        capture.write(self._fd, data)
        return len(text)

    def writelines(self, lines):
        for line in lines:
            self.write(line)

    def flush(self):
        pass

    def fileno(self):
        return self._fd

    def isatty(self):
        return False

    def readable(self):
        return False

    def writable(self):
        return True

    def seekable(self):
        return False


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


# The most of a cell's output kept; the rest gives way to a note of how much was cut.
OUTPUT_LIMIT = 8 * 1024 * 1024

# How much a cell's own writers add before the capture file's size is looked at.
CHECK_EVERY = 1024 * 1024


def read_range(fd, size):
    chunks = []
    offset = 0
    while offset < size:
        chunk = os.pread(fd, size - offset, offset)
        if not chunk:
            break
        chunks.append(chunk)
        offset += len(chunk)
    return b"".join(chunks)


class CaptureFile:
    """Where a cell's descriptors 1 and 2 point. A watcher keeps it small on disk however much a
    cell prints: past the limit, the first OUTPUT_LIMIT bytes are kept aside and the file is
    emptied, counting what it held. Once it is cut, what the cell's own writers add is only
    counted."""

    def __init__(self):
        self.file = tempfile.TemporaryFile()
        self.fd = self.file.fileno()
        # Appending writes land at the end however the file was emptied in between.
        fcntl.fcntl(self.fd, fcntl.F_SETFL, fcntl.fcntl(self.fd, fcntl.F_GETFL) | os.O_APPEND)
        self.lock = threading.Lock()
        self.head = None
        self.cut = 0
        self.unchecked = 0
        threading.Thread(target=self.watch, daemon=True).start()

    def size(self):
        # Cheaper than a stat, and the position does not matter to appending writes.
        return os.lseek(self.fd, 0, os.SEEK_END)

    def start_cell(self):
        with self.lock:
            # Emptying a file costs a journal entry even when it is empty already.
            if self.size():
                os.ftruncate(self.fd, 0)
            self.head = None
            self.cut = 0
            self.unchecked = 0

    def write(self, fd, data):
        with self.lock:
            if self.head is not None:
                self.cut += len(data)
                return
            self.unchecked += len(data)
            check = self.unchecked >= CHECK_EVERY
            if check:
                self.unchecked = 0
        write_all(fd, data)
        if check:
            self.keep_small()

    def count_cut(self, size):
        with self.lock:
            if self.head is None:
                return False
            self.cut += size
            return True

    def trim(self):
        """Cuts the file when it passed the limit; gives its size then."""
        size = self.size()
        if size <= OUTPUT_LIMIT:
            return size
        if self.head is None:
            self.head = read_range(self.fd, OUTPUT_LIMIT)
            self.cut += size - OUTPUT_LIMIT
        else:
            self.cut += size
        os.ftruncate(self.fd, 0)
        return self.size()

    def keep_small(self):
        with self.lock:
            self.trim()

    def watch(self):
        # Programs the cell starts write past the cell's own writers.
        while True:
            time.sleep(0.05)
            self.keep_small()

    def text(self):
        with self.lock:
            size = self.trim()
            if self.head is None:
                data, cut = read_range(self.fd, size), 0
            else:
                data, cut = self.head, self.cut + size
        text = data.decode("utf-8", "surrogateescape")
        if cut:
            text += "\n[output cut: %d bytes not shown]\n" % cut
        return text


def cell_traceback():
    """The failure as the cell's author needs it: this bridge's own frames, and the path of the
    folder it lives in, are no part of their code."""
    kind, error, trace = sys.exc_info()
    while trace is not None and trace.tb_frame.f_code.co_filename == run_cell.__code__.co_filename:
        trace = trace.tb_next
    if isinstance(error, SyntaxError) and trace is not None and trace.tb_frame.f_code.co_filename != "<cell>":
        trace = None
    return "".join(traceback.format_exception(kind, error, trace))


def compiled_cell(code):
    """The cell's body and its last expression, whose value is the result. A cell that is one
    expression compiles straight from its text, without building its syntax tree as objects."""
    try:
        return None, compile(code, "<cell>", "eval")
    except (SyntaxError, ValueError):
        pass
    module = ast.parse(code, filename="<cell>", mode="exec")
    expression = None
    if module.body and isinstance(module.body[-1], ast.Expr):
        expression = compile(ast.Expression(module.body.pop().value), "<cell>", "eval")
    return compile(module, "<cell>", "exec"), expression


# The values whose repr writes every control character as an escape.
ESCAPING_REPRS = frozenset((str, bytes, bytearray, int, float, complex, bool))


def run_cell(code, namespace, capture):
    """The cell's output, the repr of its value, its failure, and whether that repr is known to
    hold no control character."""
    capture.start_cell()
    try:
        body, expression = compiled_cell(code)
    except Exception:
        return "", None, cell_traceback(), False
    result = None
    escaped = False
    error = None
    try:
        if body is not None:
            exec(body, namespace)
        if expression is not None:
            value = eval(expression, namespace)
            if value is not None:
                result = repr(value)
                escaped = type(value) in ESCAPING_REPRS
    except Exception:
        error = cell_traceback()
    return capture.text(), result, error, escaped


# The control characters but the line feed: ASCII text holding none of them becomes a JSON string
# once its backslashes, quotes and line feeds are escaped.
RARE_CONTROLS = bytes(range(0x0A)) + bytes(range(0x0B, 0x20))


def json_member(value, without_controls=False):
    """A reply member as JSON text in ASCII. ASCII text is escaped with a few byte replacements,
    after a look for rare control characters unless `without_controls` says it holds none: the
    encoder's look at each character costs about as much as the repr of a long value."""
    if value is None:
        return b"null"
    if isinstance(value, str) and value.isascii():
        data = value.encode("ascii")
        if without_controls or len(data.translate(None, RARE_CONTROLS)) == len(data):
            data = data.replace(b"\\", b"\\\\").replace(b'"', b'\\"').replace(b"\n", b"\\n")
            return b'"' + data + b'"'
    return json.dumps(value).encode("ascii")


def main():
    # Requests and replies travel over private copies of descriptors 0 and 1. Cells, the programs
    # they start and native code get an empty standard input, and descriptors 1 and 2 point at a
    # capture file, so nothing they read or write can touch the protocol.
    requests = os.fdopen(os.dup(0), "rb")
    replies = os.dup(1)
    empty_input = os.open(os.devnull, os.O_RDONLY)
    os.dup2(empty_input, 0)
    os.close(empty_input)
    capture = CaptureFile()
    os.dup2(capture.fd, 1)
    os.dup2(capture.fd, 2)
    sys.stdin = open(0, "r", encoding="utf-8", closefd=False)
    sys.stdout = CaptureWriter(1, "<stdout>", capture)
    sys.stderr = CaptureWriter(2, "<stderr>", capture)

    namespace = {"__name__": "__main__"}
    for line in requests:
        line = line.strip()
        if not line:
            continue
        try:
            request = json.loads(line)
        except ValueError:
            continue
        if not isinstance(request, dict):
            continue
        stdout, result, error, escaped = run_cell(request.get("code", ""), namespace, capture)
        # Joined once: adding the pieces one by one would copy a long value at each step.
        write_all(
            replies,
            b"".join((
                b'{"id":', json_member(request.get("id")),
                b',"ok":true' if error is None else b',"ok":false',
                b',"stdout":', json_member(stdout),
                b',"result":', json_member(result, escaped),
                b',"error":', json_member(error),
                b"}\n",
            )),
        )


main()
)BRIDGE";

// The cell file is read after a request line arrives, so the code must be in place before the line
// is sent; an unreadable file runs as an empty cell. Each visible value but the last is printed
// into the output, and the last becomes the result: for "1" then "2", stdout holds "[1] 1" and
// result "[1] 2". Sinks are unwound to the depth noted before the cell, so one the cell left open
// can't swallow the reply. json_text() must double backslashes first, or it would double those it
// adds for quotes and line feeds.
constexpr std::string_view r_bridge =
    R"BRIDGE(# Notebook kernel bridge: for each request number on standard input, runs the cell file's code in
# the global environment and answers with one JSON line.
local({
  cell_file <- commandArgs(trailingOnly = TRUE)[1]
  # Warnings appear in the cell's output where they happen.
  options(warn = 1)
  # A plot with no device opened for it draws into nothing rather than an Rplots.pdf left in the
  # project; a cell that wants a file opens pdf() or png() itself.
  options(device = function(...) grDevices::pdf(file = NULL))

  json_text <- function(x) {
    if (length(x) == 0) return("")
    x <- paste(x, collapse = "\n")
    if (is.na(x)) return("")
    x <- gsub("\\", "\\\\", x, fixed = TRUE)
    x <- gsub("\"", "\\\"", x, fixed = TRUE)
    x <- gsub("\n", "\\n", x, fixed = TRUE)
    x <- gsub("\r", "\\r", x, fixed = TRUE)
    x <- gsub("\t", "\\t", x, fixed = TRUE)
    gsub("[\\x01-\\x1f]", "", x, perl = TRUE)
  }
  json_value <- function(x) {
    if (is.null(x)) "null" else paste0("\"", json_text(x), "\"")
  }

  # The most of a cell's output kept; the rest gives way to a note of how much was cut.
  output_limit <- 8 * 1024 * 1024
  capped <- function(x) {
    size <- nchar(x, type = "bytes")
    if (size <= output_limit) return(x)
    kept <- tryCatch(substr(x, 1, output_limit), error = function(e) "")
    while (nchar(kept, type = "bytes") > output_limit) {
      kept <- substr(kept, 1, nchar(kept) %/% 2)
    }
    paste0(kept, "\n[output cut: ", format(size - nchar(kept, type = "bytes"), scientific = FALSE),
           " bytes not shown]\n")
  }

  run_cell <- function(code) {
    exprs <- tryCatch(parse(text = code, keep.source = FALSE), error = function(e) e)
    if (inherits(exprs, "error")) {
      return(list(stdout = "", result = NULL, error = paste0("Error: ", conditionMessage(exprs))))
    }
    captured <- character()
    capture <- textConnection("captured", "w", local = TRUE)
    sinks <- sink.number()
    sink(capture)
    sink(capture, type = "message")
    result <- NULL
    error <- NULL
    tryCatch({
      for (i in seq_along(exprs)) {
        shown <- withVisible(eval(exprs[[i]], envir = globalenv()))
        if (shown$visible) {
          text <- paste(capture.output(print(shown$value)), collapse = "\n")
          if (i == length(exprs)) result <- text else cat(text, "\n", sep = "")
        }
      }
    }, error = function(e) error <<- paste0("Error: ", conditionMessage(e)))
    sink(type = "message")
    while (sink.number() > sinks) sink()
    close(capture)
    list(stdout = capped(paste(captured, collapse = "\n")), result = result, error = error)
  }

  requests <- file("stdin", open = "r")
  repeat {
    line <- readLines(requests, n = 1, warn = FALSE)
    if (length(line) == 0) break
    id <- trimws(line)
    if (!nzchar(id)) next
    code <- tryCatch(paste(readLines(cell_file, warn = FALSE, encoding = "UTF-8"), collapse = "\n"),
                     error = function(e) "", warning = function(w) "")
    out <- run_cell(code)
    # Programs the cell started print to this same stream; the marker tells the reply from them.
    cat(paste0("\x1etamsu-kernel-reply\x1e{\"id\":", json_value(id),
               ",\"ok\":", if (is.null(out$error)) "true" else "false",
               ",\"stdout\":", json_value(out$stdout),
               ",\"result\":", json_value(out$result),
               ",\"error\":", json_value(out$error), "}\n"))
    flush(stdout())
  }
})
)BRIDGE";

} // namespace

// The view covers a literal with static storage, so it stays valid for the whole run of the
// application. The script imports fcntl and so needs a Unix system. The request
// {"id":7,"code":"1+1"} is answered by {"id":7,"ok":true,"stdout":"","result":"2","error":null},
// the id coming back with its JSON type. A line that is blank, not JSON or not an object gets no
// reply, so nothing should wait for one. Once main() has set up, descriptor 2 points at the
// capture file, and later error text no longer reaches the stderr the process was started with.
std::string_view python_bridge_script() {
    return python_bridge;
}

std::string_view r_bridge_script() {
    return r_bridge;
}

} // namespace tamsu
