/*
 * Follows one agent server from its first output to its exit. The monitor splits the output stream
 * into lines, which are cleaned, logged and kept in a short shared list, until the stream ends or
 * the server process does. It then takes the child out of the shared runtime record, waits for its
 * exit status and stores a failure text made from the last lines or, without any, from the status.
 * The generation number ties the monitor to its own launch, so that it leaves the record of a
 * later one alone.
 */
#include "core/runtime/runtime_monitor.h"

#include "core/runtime/debug_log.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::size_t max_line_bytes = 65'536;
constexpr std::size_t kept_lines = 8;
constexpr std::size_t max_excerpt_characters = 500;
constexpr char escape = '\x1b';

// Byte by byte is enough: escape sequences are ASCII, and no byte of a multi-byte UTF-8
// character falls in the final-character range.
std::string strip_escape_sequences(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        if (text[index] != escape) {
            kept.push_back(text[index++]);
            continue;
        }
        ++index;
        if (index == text.size())
            break;
        if (text[index] != '[')
            continue; // the next character is kept, or opens an escape of its own
        ++index;
        // Skips parameters up to the final character: ESC[31mred becomes "red". A sequence cut off
        // by the end of the text is dropped whole.
        while (index < text.size() && !(text[index] >= '@' && text[index] <= '~'))
            ++index;
        if (index < text.size())
            ++index;
    }
    return kept;
}

// Waits a limited time for a normal end, then kills the process group so that the second wait can
// finish. There is no child when another caller, such as stop_agent_runtime, took it out of the
// record first.
std::string exit_status_text(std::optional<platform::ChildProcess> child) {
    if (!child)
        return "status unavailable";
    auto status = child->wait_for(server_end_limit);
    if (!status) {
        child->kill_group();
        status = child->wait().value_or(platform::ExitStatus{});
    }
    if (status->code)
        return "code=" + std::to_string(*status->code);
    if (status->signal)
        return "signal=" + std::to_string(*status->signal);
    return "status unavailable";
}

} // namespace

void pump_runtime_output(int stream, std::function<void(std::string_view)> const& on_line, int ended) {
    std::string line;
    char buffer[4096];
    bool server_gone = false;
    for (;;) {
        // A negative `ended` means that the process cannot be watched; the loop then simply reads
        // until the stream ends. Otherwise poll wakes for output or for the server's end,
        // whichever comes first.
        if (ended >= 0 && !server_gone) {
            pollfd watched[2] = {{stream, POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (watched[1].revents != 0) {
                // What is left is read without waiting: a process the server left may hold the
                // stream open for ever.
                server_gone = true;
                ::fcntl(stream, F_SETFL, ::fcntl(stream, F_GETFL) | O_NONBLOCK);
            }
        }
        ssize_t const count = ::read(stream, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Covers the end of the stream, a real error and, once the stream is non-blocking, the
        // moment when nothing is left to read.
        if (count <= 0)
            break;
        for (char const byte : std::string_view(buffer, static_cast<std::size_t>(count))) {
            // A "\r\n" ends two lines, the second one empty; handle_runtime_line drops empty
            // lines.
            if (byte == '\r' || byte == '\n') {
                on_line(line);
                line.clear();
                continue;
            }
            line.push_back(byte);
            // Output without line ends is handed on in pieces of this size, so the buffer cannot
            // grow without bound.
            if (line.size() == max_line_bytes) {
                on_line(line);
                line.clear();
            }
        }
    }
    on_line(line);
}

std::string clean_runtime_line(std::string_view bytes) {
    std::string const decoded = decode_utf8_lossy(bytes);
    return std::string(trim_white_space(strip_escape_sequences(trim_white_space(decoded))));
}

void handle_runtime_line(AppEnv& env, std::string_view bytes) {
    std::string const line = clean_runtime_line(bytes);
    if (line.empty())
        return;
    append_runtime_log(env, "[opencode] " + line);
    if (auto lines = env.agent_runtime.recent_lines.lock()) {
        (*lines)->push_back(line);
        while ((*lines)->size() > kept_lines)
            (*lines)->pop_front();
    }
}

std::optional<std::string> runtime_error_excerpt(std::deque<std::string> const& lines) {
    if (lines.empty())
        return std::nullopt;
    std::size_t first = lines.size() - 1;
    // Searches backwards for the latest line that opens with "error" and takes everything from
    // there on: "error: a", "error: b", "at x" gives "error: b at x". Without such a line only the
    // last one is used.
    for (std::size_t index = lines.size(); index-- > 0;) {
        if (to_lower_case(lines[index]).starts_with("error")) {
            first = index;
            break;
        }
    }
    std::string joined;
    for (std::size_t index = first; index < lines.size(); ++index) {
        if (index > first)
            joined += ' ';
        joined += lines[index];
    }
    std::string excerpt(trim_white_space(joined));
    if (excerpt.empty())
        return std::nullopt;
    // Counts characters rather than bytes, so the cut cannot split a multi-byte character.
    if (character_count(excerpt) > max_excerpt_characters)
        excerpt = std::string(first_characters(excerpt, max_excerpt_characters)) + "…";
    return excerpt;
}

void runtime_monitor(EnvState env, UniqueFd stream, std::uint64_t generation, pid_t server) {
    UniqueFd const ended(static_cast<int>(::syscall(SYS_pidfd_open, server, 0)));
    pump_runtime_output(
        stream.get(), [&](std::string_view line) { handle_runtime_line(*env, line); }, ended.get());
    stream.reset();

    // The child is moved out under the lock but waited for after it is released, since that wait
    // may last up to the limit and would hold up the record's other users.
    std::optional<platform::ChildProcess> child;
    {
        auto record = env->agent_runtime.record.lock();
        if (!record || (*record)->generation != generation)
            return;
        // The address goes at once: no caller may reach a server that has gone.
        child = std::exchange((*record)->child, std::nullopt);
        (*record)->base_url.reset();
        ++(*record)->exits;
    }
    std::string const status = exit_status_text(std::move(child));
    std::optional<std::string> excerpt;
    if (auto lines = env->agent_runtime.recent_lines.lock())
        excerpt = runtime_error_excerpt(**lines);
    // The generation is compared again because the lock was free during the wait: a server
    // launched meanwhile must not be given this one's failure.
    if (auto record = env->agent_runtime.record.lock(); record && (*record)->generation == generation)
        (*record)->failure = excerpt ? *excerpt : "the agent runtime " + status;
    append_runtime_log(*env, "[opencode] terminated: " + status);
}

} // namespace tamsu
