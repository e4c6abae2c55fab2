#include "core/kernels/bridge_scripts.h"

namespace tamsu {

namespace {

constexpr std::string_view python_bridge =
    R"BRIDGE(# Notebook kernel bridge: runs one cell per request line in one shared namespace and answers
# with one JSON line per cell.
import ast
import fcntl
import json
import os
import sys
import tempfile
import traceback


class CaptureWriter:
    """A cell's sys.stdout or sys.stderr. It writes straight to its descriptor, unbuffered, so
    that its text keeps its place among what child processes and native code write there."""

    encoding = "utf-8"
    errors = "surrogateescape"

    def __init__(self, fd, name):
        self._fd = fd
        self.name = name
        self.buffer = os.fdopen(fd, "wb", buffering=0, closefd=False)
        self.closed = False

    def write(self, text):
        if not isinstance(text, str):
            raise TypeError("write() argument must be str, not " + type(text).__name__)
        try:
            data = text.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            data = text.encode("utf-8", "surrogatepass")
        write_all(self._fd, data)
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


def captured_text(fd):
    size = os.fstat(fd).st_size
    chunks = []
    offset = 0
    while offset < size:
        chunk = os.pread(fd, size - offset, offset)
        if not chunk:
            break
        chunks.append(chunk)
        offset += len(chunk)
    return b"".join(chunks).decode("utf-8", "surrogateescape")


def run_cell(code, namespace, capture_fd):
    os.ftruncate(capture_fd, 0)
    try:
        module = ast.parse(code, filename="<cell>", mode="exec")
    except Exception:
        return "", None, traceback.format_exc(limit=1)
    expression = None
    if module.body and isinstance(module.body[-1], ast.Expr):
        expression = ast.Expression(module.body.pop().value)
    result = None
    error = None
    try:
        exec(compile(module, "<cell>", "exec"), namespace)
        if expression is not None:
            value = eval(compile(expression, "<cell>", "eval"), namespace)
            if value is not None:
                result = repr(value)
    except Exception:
        error = traceback.format_exc()
    return captured_text(capture_fd), result, error


def main():
    # Requests and replies travel over private copies of descriptors 0 and 1. Cells, the programs
    # they start and native code get an empty standard input, and descriptors 1 and 2 point at a
    # capture file, so nothing they read or write can touch the protocol.
    requests = os.fdopen(os.dup(0), "rb")
    replies = os.dup(1)
    empty_input = os.open(os.devnull, os.O_RDONLY)
    os.dup2(empty_input, 0)
    os.close(empty_input)
    capture = tempfile.TemporaryFile()
    capture_fd = capture.fileno()
    # Appending writes land at the end however the file was emptied in between.
    fcntl.fcntl(capture_fd, fcntl.F_SETFL, fcntl.fcntl(capture_fd, fcntl.F_GETFL) | os.O_APPEND)
    os.dup2(capture_fd, 1)
    os.dup2(capture_fd, 2)
    sys.stdin = open(0, "r", encoding="utf-8", closefd=False)
    sys.stdout = CaptureWriter(1, "<stdout>")
    sys.stderr = CaptureWriter(2, "<stderr>")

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
        stdout, result, error = run_cell(request.get("code", ""), namespace, capture_fd)
        reply = json.dumps(
            {"id": request.get("id"), "ok": error is None, "stdout": stdout, "result": result, "error": error}
        )
        write_all(replies, (reply + "\n").encode("ascii"))


main()
)BRIDGE";

constexpr std::string_view r_bridge =
    R"BRIDGE(# Notebook kernel bridge: for each request number on standard input, runs the cell file's code in
# the global environment and answers with one JSON line.
local({
  cell_file <- commandArgs(trailingOnly = TRUE)[1]
  # Warnings appear in the cell's output where they happen.
  options(warn = 1)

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
    list(stdout = paste(captured, collapse = "\n"), result = result, error = error)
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
    cat(paste0("{\"id\":", json_value(id),
               ",\"ok\":", if (is.null(out$error)) "true" else "false",
               ",\"stdout\":", json_value(out$stdout),
               ",\"result\":", json_value(out$result),
               ",\"error\":", json_value(out$error), "}\n"))
    flush(stdout())
  }
})
)BRIDGE";

} // namespace

std::string_view python_bridge_script() {
    return python_bridge;
}

std::string_view r_bridge_script() {
    return r_bridge;
}

} // namespace tamsu
