/*
 * Runs the `reveal_path` and `open_path` commands against fake desktop programs and checks which
 * program was started and with what arguments. The fixture puts the fakes first on `PATH` and
 * gives each a log file, so a test calls a command through the harness and then reads the logs:
 * the bus log for requests to the file manager, the opener log for paths handed to the default
 * handler. A log that does not exist means that its program never ran. Commands answer `null` on
 * success, so the logs are the evidence that the right thing happened.
 */
#include "core/workspace/locations.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using testing::CommandHarness;
using testing::EnvOverride;
using testing::read_text;
using testing::write_text;

// A successful answer comes back as JSON, so a string keeps its quotes and no value reads `null`,
// while a failure is its bare text. One comparison covers both outcomes.
std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

// Member order matters here: the log paths are built from `harness.root()`, and the overrides are
// undone before the harness is destroyed.
class DesktopPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        workspace = MUST(active_workspace_dir(*env_state(harness.app())));
        // The name holds a space, an apostrophe and double quotes, which a shell command line or a
        // careless URI would mangle.
        write_text(workspace / "my notes" / "it's \"a\".txt", "x");
    }

    CommandHarness harness;
    std::filesystem::path workspace;
    std::filesystem::path opener_log = harness.root() / "opened.txt";
    std::filesystem::path bus_log = harness.root() / "bus.txt";
    // The fakes come first so that they win over installed programs of the same names, and the
    // system folders stay for whatever the fakes themselves call.
    EnvOverride path{"PATH", std::string(TAMSU_FAKES_DIR) + ":/usr/bin:/bin"};
    EnvOverride opener{"TAMSU_FAKE_OPENER_LOG", opener_log.string()};
    EnvOverride bus{"TAMSU_FAKE_GDBUS_LOG", bus_log.string()};
};

TEST_F(DesktopPaths, reveal_asks_the_file_manager_with_an_argument_vector) {
    EXPECT_EQ(answer_text(harness.call("reveal_path", {{"path", "my notes/it's \"a\".txt"}})), "null");
    // The log has one argument per line. The URI stands inside a single-quoted array element, so a
    // bare apostrophe would end it early: the space becomes %20, the apostrophe %27 and the double
    // quote %22.
    EXPECT_EQ(read_text(bus_log), "call\n--session\n--timeout\n5\n--dest\norg.freedesktop.FileManager1\n"
                                  "--object-path\n/org/freedesktop/FileManager1\n--method\n"
                                  "org.freedesktop.FileManager1.ShowItems\n['" +
                                      std::string("file://") +
                                      std::filesystem::canonical(workspace).string() +
                                      "/my%20notes/it%27s%20%22a%22.txt']\n\n");
    // Once the file manager has taken the request, the fallback must not open a second window.
    EXPECT_FALSE(std::filesystem::exists(opener_log));
}

TEST_F(DesktopPaths, reveal_opens_the_holding_folder_when_the_file_manager_fails) {
    EnvOverride status("TAMSU_FAKE_GDBUS_STATUS", "1");
    EXPECT_EQ(answer_text(harness.call("reveal_path", {{"path", "my notes"}})), "null");
    // The fallback opens the folder that holds the path, here the workspace and not `my notes`.
    // The line is waited for, since the opener may write it after the command has answered.
    EXPECT_EQ(testing::wait_for_line(opener_log), std::filesystem::canonical(workspace).string() + "\n");
}

TEST_F(DesktopPaths, reveal_gives_up_on_a_file_manager_that_does_not_answer) {
    EnvOverride hang("TAMSU_FAKE_GDBUS_HANG", "1");
    auto const started = std::chrono::steady_clock::now();
    EXPECT_EQ(answer_text(harness.call("reveal_path", {{"path", "my notes"}})), "null");
    // The bus call carries a timeout of 5 seconds, so 30 leaves room for a slow machine and still
    // catches a call that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(testing::wait_for_line(opener_log), std::filesystem::canonical(workspace).string() + "\n");
}

TEST_F(DesktopPaths, open_hands_the_canonical_path_to_the_default_handler) {
    EXPECT_EQ(answer_text(harness.call("open_path", {{"path", "my notes/it's \"a\".txt"}})), "null");
    EXPECT_EQ(testing::wait_for_line(opener_log),
              std::filesystem::canonical(workspace / "my notes" / "it's \"a\".txt").string() + "\n");
}

TEST_F(DesktopPaths, nothing_is_started_for_a_path_outside_its_root) {
    write_text(workspace.parent_path() / "outside.txt", "x");
    for (char const* command : {"reveal_path", "open_path"}) {
        EXPECT_EQ(answer_text(harness.call(command, {{"path", "../outside.txt"}})),
                  "path escapes the workspace");
        EXPECT_EQ(answer_text(harness.call(command, {{"path", "missing.txt"}})), "file not found");
        // `a` does not exist either, yet the answer names the scope: the root is settled before
        // the path is looked up.
        EXPECT_EQ(answer_text(harness.call(command, {{"path", "a"}, {"root", "nowhere"}})),
                  "unknown root scope: nowhere");
    }
    // A program started by mistake would need a moment to write its log, so absence is checked
    // only after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(opener_log));
    EXPECT_FALSE(std::filesystem::exists(bus_log));
}

TEST_F(DesktopPaths, a_missing_opener_is_reported) {
    // This `PATH` holds neither the fakes nor the system folders, so starting any program fails
    // with ENOENT, error 2.
    EnvOverride empty_path("PATH", harness.root().string());
    EXPECT_EQ(answer_text(harness.call("open_path", {{"path", "my notes"}})),
              "open failed: No such file or directory (os error 2)");
    EXPECT_EQ(answer_text(harness.call("reveal_path", {{"path", "my notes"}})),
              "reveal failed: No such file or directory (os error 2)");
}

} // namespace
} // namespace tamsu
