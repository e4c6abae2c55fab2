/*
 * Holds one debug log writer for the whole process behind a mutex. The writer runs with that mutex
 * held, so it must not call either of these functions itself.
 */
#include "core/snapshots/snapshot_log.h"

#include <mutex>
#include <string>
#include <utility>

namespace tamsu {

namespace {

std::mutex debug_log_mutex;

std::function<void(std::string_view)>& debug_log() {
    static std::function<void(std::string_view)> log;
    return log;
}

} // namespace

void set_snapshot_debug_log(std::function<void(std::string_view)> log) {
    std::lock_guard lock(debug_log_mutex);
    debug_log() = std::move(log);
}

void write_snapshot_debug_log(std::string_view text) {
    std::lock_guard lock(debug_log_mutex);
    if (debug_log())
        debug_log()("[snapshots] " + std::string(text));
}

} // namespace tamsu
