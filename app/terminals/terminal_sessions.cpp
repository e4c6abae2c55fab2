/*
 * Runs the shells behind the page's terminals. terminal_open spawns a shell in a pseudo-terminal,
 * starts a reader thread for it and enters both in the table of TerminalState, whose lock the
 * other calls take to find a terminal by id. Input goes from terminal_write to the terminal's
 * queued writer; output goes from the reader through TerminalDeliveries to the page, which paces
 * it by calling terminal_output_parsed. A terminal ends when its output does, and the reader then
 * removes the entry, or when a close call takes the entry out, and the reader is woken by its stop
 * pipe.
 */
#include "app/terminals/terminal_sessions.h"

#include "app/application.h"
#include "app/terminals/terminal_deliveries.h"
#include "app/terminals/terminal_env.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process_tree.h"
#include "tamsu/platform/pseudo_terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace tamsu {

namespace {

// Returned when the table's lock can't be taken. The two functions that take a TerminalState
// directly carry on as if the table were empty.
constexpr std::string_view poisoned = "terminal state poisoned";

std::string data_event(std::string_view id) {
    return "terminal://" + std::string(id) + "/data";
}
std::string exit_event(std::string_view id) {
    return "terminal://" + std::string(id) + "/exit";
}

// A SHELL that is unset, empty or a relative path is passed over for bash.
std::filesystem::path user_shell() {
    char const* shell = std::getenv("SHELL");
    if (shell != nullptr && *shell == '/')
        return shell;
    return "/bin/bash";
}

// Later settings win over inherited ones: the terminal type and proxy variables replace what the
// application was started with, while LANG is filled in only if missing. A `cwd` that isn't a
// folder is ignored, so the shell still opens.
platform::ProcessOptions shell_command(AppEnv const& env, std::optional<std::string> const& cwd) {
    platform::ProcessOptions shell;
    shell.program = user_shell();
    shell.environment = platform::Environment::current();
    std::error_code error;
    if (cwd && std::filesystem::is_directory(*cwd, error))
        shell.working_dir = *cwd;
    shell.environment->set("TERM", "xterm-256color");
    shell.environment->set("COLORTERM", "truecolor");
    if (!shell.environment->get("LANG"))
        shell.environment->set("LANG", "en_US.UTF-8");
    for (auto const& [name, value] : child_proxy_env(env))
        shell.environment->set(name, value);
    return shell;
}

// At most one delivery to the page in this time per terminal: output that comes faster (a
// program printing without end) is gathered, so the main loop and the page are not flooded.
constexpr auto delivery_interval = std::chrono::milliseconds(16);
// The most one delivery carries. Output past it waits in the pseudo-terminal, whose writer waits
// in turn, so memory per terminal stays bounded and each script the page evaluates stays small.
// With the interval it lets a flood through at 16 MB/s, about the most the page's emulator parses;
// a slower page holds it back by parsing later.
constexpr std::size_t delivery_limit = 256 * 1024;

// The first part of `gathered` that fits one delivery, cut before a character.
std::string take_delivery(std::string& gathered) {
    if (gathered.size() <= delivery_limit)
        return std::exchange(gathered, std::string());
    // gathered[cut] is the first byte left out. If it continues a character, the cut moves back to
    // that character's first byte: with a two-byte character at 262143 and 262144, the part is
    // 262143 bytes long and the character opens the next delivery.
    std::size_t cut = delivery_limit;
    while (cut > 0 && (static_cast<unsigned char>(gathered[cut]) & 0xC0) == 0x80)
        --cut;
    std::string part = gathered.substr(0, cut);
    gathered.erase(0, cut);
    return part;
}

// Runs until the terminal's output ends or its owner closes it; then says so once and takes its
// own entry out of the table, never a newer terminal's under the same id.
void read_terminal(Application const& app, TerminalState& state, std::string const& id,
                   std::uint64_t generation, UniqueFd const& controller, UniqueFd const& stop,
                   std::shared_ptr<DeliveryProgress> progress) {
    using Clock = std::chrono::steady_clock;
    TerminalDeliveries deliveries(app, std::move(progress));
    // Raw bytes of a character still incomplete; `gathered` holds decoded text waiting for its
    // turn.
    std::string pending;
    std::string gathered;
    auto next_delivery = Clock::now();
    char buffer[8192];
    while (true) {
        auto const now = Clock::now();
        if (!gathered.empty() && now >= next_delivery && deliveries.page_takes_more(now)) {
            deliveries.send_data(data_event(id), take_delivery(gathered), now);
            next_delivery = now + delivery_interval;
        }
        // With a full delivery waiting, the reader stops reading. The pseudo-terminal then fills
        // up and the program printing into it blocks.
        bool const reading = gathered.size() < delivery_limit;
        // Without a timeout only a descriptor can end the wait. That is enough when nothing is
        // gathered, or when next_chance gives no time, because the main loop's progress comes
        // through wake_fd.
        int wait_ms = -1;
        if (!gathered.empty()) {
            // Rounded up: with 0.4 ms left, a wait of 0 would make the loop spin until the time
            // came, while 1 ms wakes it once. A time already past gives 0.
            if (auto const chance = deliveries.next_chance(next_delivery))
                wait_ms = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(*chance - now).count()));
        }
        // poll skips a descriptor of -1 and leaves its revents at 0, so a paused controller is not
        // read below.
        pollfd watched[3] = {{reading ? controller.get() : -1, POLLIN, 0},
                             {stop.get(), POLLIN, 0},
                             {deliveries.wake_fd(), POLLIN, 0}};
        if (::poll(watched, 3, wait_ms) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Tested before the output, so a close takes effect even while a program keeps printing.
        // Closing the pipe's other end shows up as a hangup, which poll reports without being
        // asked.
        if (watched[1].revents != 0)
            break;
        if (watched[2].revents != 0)
            deliveries.take_news();
        if (watched[0].revents == 0)
            continue;
        // Asks for no more than the room left. That is at least one byte, as the controller is
        // only watched while there is room; a request for 0 bytes would return 0 and look like the
        // end.
        ssize_t const got =
            ::read(controller.get(), buffer, std::min(sizeof buffer, delivery_limit - gathered.size()));
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Linux reports EIO, not 0, once no process holds the child side any more, so an error is
        // an ordinary end here.
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        gathered += take_complete_utf8(pending);
    }
    // What is left goes out without waiting for the page, ahead of the exit event, so the page has
    // the text before it hears of the end.
    while (!gathered.empty())
        deliveries.send_data(data_event(id), take_delivery(gathered), Clock::now());
    deliveries.send_end(exit_event(id));
    // Declared outside the lock's scope, so the entry's shell, writer and descriptors are torn
    // down after the table is free again.
    std::optional<OpenTerminal> ended;
    if (auto table = state.table.lock()) {
        auto const found = (*table)->find(id);
        // If "p1" was closed as generation 4 and reopened as 5, the old reader finds 5 and leaves
        // the entry alone.
        if (found != (*table)->end() && found->second.generation == generation) {
            ended = std::move(found->second);
            (*table)->erase(found);
        }
    }
}

// Keeps a page that has no size yet from giving the pseudo-terminal zero rows or columns.
std::uint16_t at_least_one(std::uint16_t size) {
    return size == 0 ? 1 : size;
}

} // namespace

Result<void> check_terminal_id(std::string_view id) {
    if (id.empty())
        return Error("a terminal id must not be empty");
    for (char const c : id) {
        bool const fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == ':';
        if (!fits)
            return Error("invalid terminal id \"" + std::string(id) +
                         "\": only letters, digits, \"-\", \"_\" and \":\" are allowed");
    }
    return {};
}

// Looks back from the end for the last byte that starts a character, then compares the length it
// announces with the bytes present. For "a" E2 82, E2 is found at back = 2 and announces 3, so two
// bytes are held and "a" is returned; when AC arrives, the three give one character.
std::string take_complete_utf8(std::string& pending) {
    std::size_t const n = pending.size();
    if (n == 0)
        return {};
    std::size_t held = 0;
    // No character is longer than four bytes. If all those examined are continuation bytes,
    // nothing is held and the decoder replaces what is invalid.
    std::size_t const examined = std::min<std::size_t>(n, 4);
    for (std::size_t back = 1; back <= examined; ++back) {
        auto const byte = static_cast<unsigned char>(pending[n - back]);
        if (byte >= 0x80 && byte <= 0xBF)
            continue;
        std::size_t const length = byte >= 0xC0 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF7 ? 4
                                                                  : 1;
        if (length > back)
            held = back;
        break;
    }
    std::string text = decode_utf8_lossy(std::string_view(pending).substr(0, n - held));
    pending.erase(0, n - held);
    return text;
}

Result<bool> terminal_open(Application const& app, std::string const& id,
                           std::optional<std::string> const& cwd, std::uint16_t cols, std::uint16_t rows) {
    TRY(check_terminal_id(id));
    // The lock is held to the end, so two calls can't both start a shell for one id. It also
    // covers a shell that exits at once: its reader has to wait for the lock until the entry is in
    // the table, and so finds it to remove.
    auto const state = app.states().get<TerminalState>();
    auto table = state->table.lock();
    if (!table)
        return Error(std::string(poisoned));
    // The shell keeps running. Its reader is told that earlier deliveries will not be
    // acknowledged, or it would go on waiting for a page that is gone.
    if (auto const open = (*table)->find(id); open != (*table)->end()) {
        open->second.progress->page_attached();
        return false;
    }

    platform::PseudoTerminal pty =
        TRY(platform::open_pseudo_terminal(at_least_one(rows), at_least_one(cols)));
    AppEnv const& env = *env_state(app);
    platform::ProcessOptions shell = shell_command(env, cwd);
    prepare_shell_integration(env, id, shell);
    shell.terminal = pty.child_side.get();
    // Lives as long as we do: the shell gets our parent-death signal and its own session.
    shell.lifetime = platform::ChildLifetime::EndsWithApplication;
    auto started = platform::spawn_process(shell);
    // The application must not keep its own copy of the child side: while one is open, the
    // controller never reports the end of the output.
    pty.child_side.reset();
    if (!started)
        return started.error();

    // Close-on-exec matters for the write end. A copy inherited by another terminal's shell would
    // keep the pipe open, and closing ours would no longer wake the reader.
    int stop_pipe[2];
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0)
        return last_os_error();
    auto stop_read = std::make_shared<UniqueFd>(stop_pipe[0]);
    UniqueFd stop_write(stop_pipe[1]);

    // Shared by the table entry, the writer and the reader, so the descriptor stays open, and its
    // number isn't reused, until the last of them lets go.
    auto controller = std::make_shared<UniqueFd>(std::move(pty.controller));
    std::uint64_t const generation = state->next_generation++;
    // Its own stop, not the group's: closing one terminal ends its reader only.
    auto progress = std::make_shared<DeliveryProgress>();
    // The thread gets its own copies of the id and the shared pointers, and borrows only the
    // application by reference. That is why close_all_terminals waits for the readers at exit.
    auto reading = state->readers.start([&app, state, id, generation, controller, stop_read, progress](int) {
        read_terminal(app, *state, id, generation, *controller, *stop_read, progress);
    });
    if (!reading)
        return reading.error().with_prefix("could not start the terminal's reader: ");
    // Filled by position, so the values must keep the order of OpenTerminal's fields.
    OpenTerminal terminal{generation,
                          controller,
                          std::make_unique<platform::QueuedWriter>(controller),
                          std::move(*started),
                          std::move(stop_write),
                          std::move(progress)};
    (*table)->emplace(id, std::move(terminal));
    return true;
}

// Typing into an unknown id is an error, unlike resizing or acknowledging output, which a page may
// still do just after the shell has ended.
Result<void> terminal_write(Application const& app, std::string const& id, std::string_view data) {
    auto table = app.states().get<TerminalState>()->table.lock();
    if (!table)
        return Error(std::string(poisoned));
    auto const found = (*table)->find(id);
    if (found == (*table)->end())
        return Error("no such terminal");
    return found->second.input->write(data);
}

Result<void> terminal_output_parsed(Application const& app, std::string const& id) {
    auto table = app.states().get<TerminalState>()->table.lock();
    if (!table)
        return Error(std::string(poisoned));
    auto const found = (*table)->find(id);
    if (found != (*table)->end())
        found->second.progress->page_parsed();
    return {};
}

Result<void> terminal_resize(Application const& app, std::string const& id, std::uint16_t cols,
                             std::uint16_t rows) {
    auto table = app.states().get<TerminalState>()->table.lock();
    if (!table)
        return Error(std::string(poisoned));
    auto const found = (*table)->find(id);
    if (found == (*table)->end())
        return {};
    // Rows come before columns here, the reverse of this function's own parameters.
    return platform::resize_pseudo_terminal(found->second.controller->get(), at_least_one(rows),
                                            at_least_one(cols));
}

Result<void> terminal_close(Application const& app, std::string const& id) {
    auto table = app.states().get<TerminalState>()->table.lock();
    if (!table)
        return Error(std::string(poisoned));
    auto const found = (*table)->find(id);
    if (found != (*table)->end()) {
        // The entry leaves the table first. At the end of this block it is destroyed, which closes
        // the stop pipe; the reader then sends the exit event and finds no entry of its own.
        OpenTerminal closing = std::move(found->second);
        (*table)->erase(found);
        // Jobs the shell put in groups of their own are still of its session.
        platform::kill_session(closing.shell.pid());
        // Both kills come before the wait: until the shell is reaped its pid can't go to another
        // process, so the signals reach the right session and group.
        closing.shell.kill_group();
        (void)closing.shell.wait();
    }
    // After the wait, as a living shell could write the file again at its next prompt. It runs for
    // an id that isn't open too, so a leftover environment is deleted as well.
    remove_terminal_env(*env_state(app), id);
    return {};
}

// The data event comes first and the exit event second; callers depend on that order. The names
// come from the same helpers the reader sends with.
Json terminal_event_names(std::string_view id) {
    return Json::array({data_event(id), exit_event(id)});
}

// A copy, which may list a shell that has ended by the time it is used.
std::map<std::string, std::uint32_t> terminal_process_ids(TerminalState& state) {
    std::map<std::string, std::uint32_t> ids;
    if (auto table = state.table.lock()) {
        for (auto const& [id, terminal] : **table)
            ids.emplace(id, static_cast<std::uint32_t>(terminal.shell.pid()));
    }
    return ids;
}

bool close_all_terminals(TerminalState& state, std::chrono::milliseconds limit) {
    {
        // Swapping empties the table in one step and frees the lock before the kills. The inner
        // block is needed: its end destroys the entries and closes their stop pipes, which wakes
        // the readers before they are waited for below.
        std::map<std::string, OpenTerminal> closing;
        if (auto table = state.table.lock())
            closing.swap(**table);
        for (auto& [id, terminal] : closing) {
            platform::kill_session(terminal.shell.pid());
            terminal.shell.kill_group();
        }
    }
    return state.readers.stop_and_wait(limit);
}

} // namespace tamsu
