#pragma once

#include "app/borrowing_threads.h"
#include "core/support/breakable_lock.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/queued_writer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

class Application;
class DeliveryProgress;

// One shell in a pseudo-terminal.
struct OpenTerminal {
    // Tells this terminal's reader apart from the reader of an earlier terminal under the same id.
    std::uint64_t generation = 0;
    std::shared_ptr<UniqueFd> controller;
    std::unique_ptr<platform::QueuedWriter> input;
    platform::ChildProcess shell;
    // Closing it wakes the reader, even when a process that escaped the shell keeps the terminal.
    UniqueFd stop_reader;
    // What the page has parsed of the output, for its reader.
    std::shared_ptr<DeliveryProgress> progress;
};

struct TerminalState {
    BreakableLock<std::map<std::string, OpenTerminal>> table;
    std::atomic<std::uint64_t> next_generation = 1;
    // The terminals' readers, which borrow the application.
    BorrowingThreads readers;
};

// Ids become event names and file names: refused unless they are made of letters, digits, "-",
// "_" and ":".
Result<void> check_terminal_id(std::string_view id);

// Splits `pending` into the text that can be sent now and the incomplete character at its end
// (at most three bytes), which stays in `pending`. Invalid bytes become U+FFFD.
std::string take_complete_utf8(std::string& pending);

// Answers whether a new shell started: false when the id was already open and left running, so
// that a page coming back from a reload types no start command into a shell that has one.
Result<bool> terminal_open(Application const& app, std::string const& id,
                           std::optional<std::string> const& cwd, std::uint16_t cols, std::uint16_t rows);
Result<void> terminal_write(Application const& app, std::string const& id, std::string_view data);
// The page's emulator has parsed one delivery of the terminal's output; a closed id is no fault,
// as the page may finish parsing after the shell has ended.
Result<void> terminal_output_parsed(Application const& app, std::string const& id);
Result<void> terminal_resize(Application const& app, std::string const& id, std::uint16_t cols,
                             std::uint16_t rows);
Result<void> terminal_close(Application const& app, std::string const& id);
Json terminal_event_names(std::string_view id);
// The shells' process ids by terminal id.
std::map<std::string, std::uint32_t> terminal_process_ids(TerminalState& state);
// At exit: kills every shell without waiting for it, then waits at most `limit` for the readers
// and answers whether all have ended; the saved environments stay.
bool close_all_terminals(TerminalState& state, std::chrono::milliseconds limit);

} // namespace tamsu
