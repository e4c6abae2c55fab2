/*
 * Finds an installed Chromium-family browser and runs the agent-browser program to download a
 * browser, close its sessions and list profiles. The download is streamed, so that its lines
 * become progress and silence can be noticed; the two short commands are captured whole under a
 * fixed time limit. Profile output goes through a strict parser that answers an empty list for a
 * document it does not accept.
 */
#include "app/browser_setup.h"

#include "core/browser_mcp/agent_browser_commands.h"
#include "core/support/strict_json.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace tamsu {

namespace {

struct BrowserName {
    char const* program;
    char const* kind;
};

// detect_chrome walks this table from the top, so the order of the rows decides which browser wins
// when several are installed.
constexpr std::array<BrowserName, 7> browser_names{{
    {"google-chrome", "chrome"},
    {"google-chrome-stable", "chrome"},
    {"chromium", "chrome"},
    {"chromium-browser", "chrome"},
    {"microsoft-edge", "edge"},
    {"microsoft-edge-stable", "edge"},
    {"brave-browser", "brave"},
}};

// Commands that answer at once; a hung agent-browser must not hold a command for ever.
constexpr std::chrono::minutes command_time_limit{2};

std::string trimmed_lossy(std::string_view bytes) {
    return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

// The text names the limit users get; tests shorten it.
constexpr char const* stall_text =
    "browser download stalled \u2014 no output for 10 minutes. Check your network/proxy and retry.";

} // namespace

// All names are tried under `root` before the path is searched at all. A brave-browser in usr/bin
// is therefore chosen over a google-chrome that is found only on `path_value`.
std::optional<DetectedBrowser> detect_chrome(std::filesystem::path const& root, std::string_view path_value) {
    for (auto const& name : browser_names) {
        // "usr/bin" has no leading slash on purpose of joining: an absolute right-hand side would
        // replace `root`. With root "/" the first candidate is /usr/bin/google-chrome.
        auto const candidate = root / "usr/bin" / name.program;
        std::error_code error;
        // The error code overload does not throw; a place that cannot be examined counts as having
        // no browser.
        if (std::filesystem::exists(candidate, error))
            return DetectedBrowser{candidate, name.kind};
    }
    for (auto const& name : browser_names)
        if (auto const found = platform::find_on_path_in(name.program, path_value))
            return DetectedBrowser{*found, name.kind};
    return std::nullopt;
}

Json detected_browser_json(std::optional<DetectedBrowser> const& browser) {
    if (!browser)
        return nullptr;
    Json value = Json::object();
    // A Linux path may hold bytes that are not UTF-8, which JSON text cannot carry, so the page
    // may see a path that differs from the real one in those bytes.
    value["path"] = decode_utf8_lossy(browser->path.native());
    value["kind"] = browser->kind;
    return value;
}

Result<std::filesystem::path> agent_browser_sidecar() {
    auto const executable = platform::executable_path();
    if (!executable)
        return Error("agent-browser sidecar not found: " + executable.error().text());
    // Only the path is put together here; whether the program exists shows when it is started.
    return executable->parent_path() / "agent-browser";
}

Result<void> install_agent_browser_browser(BrowserInstall const& install, ProgressSink const& progress) {
    platform::ProcessOptions options;
    options.program = install.program;
    options.arguments = {"install"};
    options.environment = platform::Environment::current();
    // Applied on top of the inherited environment, so an entry given by the caller replaces an
    // inherited variable of the same name.
    for (auto const& [name, value] : install.environment)
        options.environment->set(name, value);
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto spawned = platform::spawn_process(options);
    if (!spawned)
        return Error("browser install failed to start: " + spawned.error().text());
    platform::ChildProcess child = std::move(*spawned);

    std::string last_line;
    // One chunk may yield several lines or none. The line is copied to last_line before it is
    // moved into the progress message, and it is kept even without a sink, as the failure text
    // needs it.
    auto const take = [&](std::string_view chunk) {
        for (std::string& line : progress_lines(chunk)) {
            last_line = line;
            if (progress)
                progress(SetupProgress{"browser", std::move(line)});
        }
    };
    auto const stalled = [&] {
        // The whole group is killed so that helpers the installer started end with it; the wait
        // then reaps the child.
        child.kill_group();
        (void)child.wait();
        return Error(stall_text);
    };
    // A pipe that cannot be read is no output: it is done with.
    auto const read_failed = [](int) {};
    if (platform::read_output_until_closed(child, install.stall_limit, take, read_failed) ==
        platform::OutputEnd::Stalled)
        return stalled();
    // Both pipes closed: the installer is ending, or it left them and goes on silently.
    auto const status = child.wait_for(install.stall_limit);
    if (!status)
        return stalled();
    if (status->code == 0)
        return {};
    // Ends with the last line taken from either stream, or with nothing after the colon when there
    // was no output.
    return Error("browser install failed: " + last_line);
}

Result<void> close_agent_browser_sessions(std::filesystem::path const& program) {
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"--namespace", agent_browser_namespace, "close", "--all"};
    auto const run = platform::run_captured(options, command_time_limit);
    if (!run)
        return Error("could not close browser sessions: " + run.error().text());
    if (run->status.code == 0)
        return {};
    // The program's own error output is added when it has any; output of nothing but white space
    // counts as none.
    auto const detail = trimmed_lossy(run->stderr_text);
    if (detail.empty())
        return Error("could not close browser sessions");
    return Error("could not close browser sessions: " + detail);
}

Result<Json> list_agent_browser_profiles(std::filesystem::path const& program) {
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"profiles", "--json"};
    auto const run = platform::run_captured(options, command_time_limit);
    if (!run)
        return Error("agent-browser profiles failed: " + run.error().text());
    // A run that ends with a failure code means no profiles, while one that could not be
    // completed, above, is an error.
    if (run->status.code != 0)
        return Json::array();
    return parse_profiles_document(trimmed_lossy(run->stdout_text));
}

// All or nothing: {"success":true,"data":[{"directory":"Default","name":"Work"}]} gives one
// profile, but a second entry without a name makes the whole answer [].
Json parse_profiles_document(std::string_view output) {
    auto const document = parse_strict_document(output);
    if (!document || !document->value.is_object())
        return Json::array();
    StrictObjectReader envelope(document->value, "", *document);
    // Stays false when the member is missing, so a document without "success" gives an empty list
    // whatever its data.
    bool success = false;
    if (auto const* flag = envelope.member("success")) {
        if (!flag->is_boolean())
            return Json::array();
        success = flag->get<bool>();
    }
    Json profiles = Json::array();
    if (auto const* data = envelope.array("data", Presence::Optional)) {
        for (auto const& item : *data) {
            if (!item.is_object())
                return Json::array();
            auto reader = envelope.element("data", item);
            auto directory = reader.text("directory", Presence::Required);
            auto name = reader.text("name", Presence::Required);
            // Must be asked before the two values are dereferenced below, as a missing or
            // unsuitable member leaves nothing to move from.
            if (!reader.ok())
                return Json::array();
            Json profile = Json::object();
            profile["directory"] = std::move(*directory);
            profile["name"] = std::move(*name);
            profiles.push_back(std::move(profile));
        }
    }
    // Asked after the reading, because the envelope's reader can be judged only once its members
    // have been fetched.
    if (!envelope.ok() || !success)
        return Json::array();
    return profiles;
}

} // namespace tamsu
