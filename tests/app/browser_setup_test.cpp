#include "app/browser_setup.h"
#include "app/user_browser.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;

std::filesystem::path const fake_agent_browser = std::filesystem::path(TAMSU_FAKES_DIR) / "agent-browser";

// Callers pass paths such as usr/bin/chromium under a new root without making the folders, so
// write_text has to create them. The mode is set after the file exists and makes it executable,
// for lookups that ask for a program.
void make_program(std::filesystem::path const& path) {
    testing::write_text(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
}

// Each case installs its browsers in a new root, so detection sees nothing from the machine or
// from the case before. Where two are installed, the less preferred one is listed first, which
// shows that the result follows the fixed order and not the order of creation.
TEST(BrowserDetection, finds_the_first_installed_browser_in_a_fixed_order) {
    struct Case {
        char const* name;
        std::vector<char const*> installed; // under the root; "dir:" makes a folder
        std::vector<char const*> on_path;
        // Null means that nothing may be found; expected_kind is null in the same case.
        char const* expected_path; // relative to the root, "PATH/x" for the PATH folder
        char const* expected_kind;
    };
    // In the last case usr/local/bin/chromium exists but lies neither in a fixed place nor on the
    // given PATH, so the result is brave-browser from the PATH folder.
    std::vector<Case> const cases{
        {"nothing installed", {}, {}, nullptr, nullptr},
        {"Chromium alone", {"usr/bin/chromium"}, {}, "usr/bin/chromium", "chrome"},
        {"every Chrome before Edge",
         {"usr/bin/microsoft-edge", "usr/bin/google-chrome-stable"},
         {},
         "usr/bin/google-chrome-stable",
         "chrome"},
        {"Chrome before Chromium",
         {"usr/bin/chromium-browser", "usr/bin/google-chrome"},
         {},
         "usr/bin/google-chrome",
         "chrome"},
        {"Edge before Brave",
         {"usr/bin/brave-browser", "usr/bin/microsoft-edge-stable"},
         {},
         "usr/bin/microsoft-edge-stable",
         "edge"},
        {"a folder in a fixed place counts",
         {"dir:usr/bin/brave-browser"},
         {},
         "usr/bin/brave-browser",
         "brave"},
        {"the fixed places before the PATH",
         {"usr/bin/brave-browser"},
         {"google-chrome"},
         "usr/bin/brave-browser",
         "brave"},
        {"then the PATH", {"usr/local/bin/chromium"}, {"brave-browser"}, "PATH/brave-browser", "brave"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (std::string_view entry : c.installed) {
            // The prefix "dir:" has four characters, so substr(4) leaves the path:
            // "dir:usr/bin/brave-browser" makes the folder usr/bin/brave-browser.
            if (entry.starts_with("dir:"))
                std::filesystem::create_directories(root / entry.substr(4));
            else
                make_program(root / entry);
        }
        std::filesystem::create_directories(root / "PATH");
        for (auto const* name : c.on_path)
            make_program(root / "PATH" / name);
        // The first PATH entry does not exist. The search has to pass over it and go on to the
        // second.
        auto const found =
            detect_chrome(root.path(), (root / "missing").string() + ":" + (root / "PATH").string());
        if (!c.expected_path) {
            // No browser is a normal result and becomes JSON null. The continue keeps the null
            // expected_path out of the code below.
            EXPECT_EQ(found, std::nullopt);
            EXPECT_EQ(detected_browser_json(found), Json(nullptr));
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, root / c.expected_path);
        // Compared as text, which also fixes the order of the members, path before kind. The
        // expected string is put together without escaping, so the root's path must not contain
        // quotes or backslashes.
        EXPECT_EQ(to_compact_json(detected_browser_json(found)),
                  R"({"path":")" + (root / c.expected_path).string() + R"(","kind":")" + c.expected_kind +
                      R"("})");
    }
}

// Looks at the real root of the machine, so it passes only where Chromium is installed as
// /usr/bin/chromium and no browser that ranks higher is present.
TEST(BrowserDetection, finds_debians_chromium) {
    auto const found = detect_chrome("/", "/usr/bin:/bin");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, "/usr/bin/chromium");
    EXPECT_EQ(found->kind, "chrome");
}

struct InstallCase {
    char const* name;
    // A JSON object that becomes the value of "install" in state.json, for example
    // {"install":{"status":1}}.
    char const* install; // the stand-in's "install" behaviour
    std::vector<std::string> lines;
    // The full error text, or no value when the install must succeed.
    std::optional<std::string> error;
};

TEST(BrowserInstall, streams_the_installers_lines_and_ends_with_its_last_one_or_a_stall) {
    // The message speaks of 10 minutes whatever stall_limit is set to; the last case gets it with
    // a limit of 1.5 s.
    std::string const stall =
        "browser download stalled \u2014 no output for 10 minutes. Check your network/proxy and retry.";
    // Lines come out trimmed and without blank ones: "Downloading\r\n" and then " 42% " give
    // "Downloading" and "42%", the second without any line end. In the case with six chunks, the
    // pauses of 0.25 add up to roughly the stall limit while each stays far below it, so the limit
    // must count from the last output and not from the start.
    std::vector<InstallCase> const cases{
        {"a line end splits, a chunk ends a line",
         R"({"chunks":["Downloading\r\n"," 42% "],"pause":0.2})",
         {"Downloading", "42%"},
         std::nullopt},
        {"blank lines are dropped", R"({"chunks":["one\r\n\r\ntwo"]})", {"one", "two"}, std::nullopt},
        {"white space alone gives nothing", R"({"chunks":[" \t\r\n "]})", {}, std::nullopt},
        {"bytes that are not UTF-8 are replaced",
         R"({"chunks":["caf\u00e9 ok\n"]})",
         {"caf\uFFFD ok"},
         std::nullopt},
        {"a success that wrote to standard error",
         R"({"chunks":["stderr:warning\n"]})",
         {"warning"},
         std::nullopt},
        {"a failure names the last line",
         R"({"chunks":["first\n","  last line  \n"],"pause":0.1,"status":1})",
         {"first", "last line"},
         "browser install failed: last line"},
        {"a silent failure", R"({"status":1})", {}, "browser install failed: "},
        {"output that keeps coming is no stall",
         R"({"chunks":["a\n","b\n","c\n","d\n","e\n","f\n"],"pause":0.25})",
         {"a", "b", "c", "d", "e", "f"},
         std::nullopt},
        {"silence past the limit", R"({"chunks":["Downloading\n"],"stall":30})", {"Downloading"}, stall},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir state;
        testing::write_text(state / "state.json", std::string(R"({"install":)") + c.install + "}");
        BrowserInstall install;
        install.program = fake_agent_browser;
        install.environment = {{"TAMSU_FAKE_AGENT_BROWSER_STATE", state.path().string()},
                               {"TAMSU_FAKE_AGENT_BROWSER_LOG", (state / "calls.txt").string()}};
        // Long enough for the pauses between chunks, short enough that the stall case ends soon.
        install.stall_limit = std::chrono::milliseconds(1500);
        std::vector<std::string> lines;
        auto const started = std::chrono::steady_clock::now();
        // Standard output and standard error arrive through the same callback, as the
        // "stderr:warning" case shows. The lines are collected by reference and compared once the
        // call has returned.
        auto const outcome = install_agent_browser_browser(install, [&](SetupProgress const& progress) {
            EXPECT_EQ(progress.task, "browser");
            lines.push_back(progress.line);
        });
        // Leaves a slow machine ample time beyond the 1.5 s limit, yet fails if the install goes
        // on waiting for a program that has fallen silent.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(lines, c.lines);
        if (c.error) {
            // Fatal, because error() is read next. The lines above are compared for failed
            // installs too, so output before a failure must still be reported.
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().text(), *c.error);
        } else {
            EXPECT_TRUE(outcome) << outcome.error().text();
        }
        // One call with the single argument "install", also after a failure, so a failed install
        // is not tried again.
        EXPECT_EQ(testing::read_text(state / "calls.txt"), "install\n");
    }
}

TEST(BrowserInstall, a_missing_agent_browser_cannot_start) {
    BrowserInstall install;
    install.program = "/nonexistent/agent-browser";
    // The progress callback is empty, as a program that cannot start has no output to report.
    auto const outcome = install_agent_browser_browser(install, {});
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().text().starts_with("browser install failed to start: "))
        << outcome.error().text();
}

TEST(AgentBrowserSessions, closing_names_the_namespace_and_reports_agent_browsers_complaint) {
    struct Case {
        char const* fail;
        std::optional<std::string> error;
    };
    std::vector<Case> const cases{
        {nullptr, std::nullopt},
        {R"({"status":2,"stderr":" \n\t"})", "could not close browser sessions"},
        {R"({"status":2,"stderr":"  no daemon running \n"})",
         "could not close browser sessions: no daemon running"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fail ? c.fail : "success");
        TempDir state;
        testing::write_text(state / "state.json",
                            c.fail ? std::string(R"({"fail":{"close":)") + c.fail + "}}" : std::string("{}"));
        testing::EnvOverride state_variable("TAMSU_FAKE_AGENT_BROWSER_STATE", state.path().string());
        testing::EnvOverride log("TAMSU_FAKE_AGENT_BROWSER_LOG", (state / "calls.txt").string());
        auto const outcome = close_agent_browser_sessions(fake_agent_browser);
        if (c.error) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().text(), *c.error);
        } else {
            EXPECT_TRUE(outcome);
        }
        // The namespace has to come before the command. It is the same one that the relay test
        // finds on the server, so the close reaches the sessions opened there.
        EXPECT_EQ(testing::read_text(state / "calls.txt"), "--namespace veyra-desktop close --all\n");
    }
    // A program that cannot be started is an error with the same beginning as a failed close.
    auto const missing = close_agent_browser_sessions("/nonexistent/agent-browser");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("could not close browser sessions: "))
        << missing.error().text();
}

// Feeds text straight to the parser, without running a program. Anything but one complete document
// with success set to true gives an empty array instead of an error.
TEST(AgentBrowserProfiles, only_a_whole_successful_document_gives_profiles) {
    struct Case {
        char const* name;
        char const* output;
        char const* expected;
    };
    // Unknown members are tolerated but not passed on: "extra" and "version" vanish in the first
    // case. A repeated member spoils the document even when both values agree, as with "success"
    // given twice as true.
    std::vector<Case> const cases{
        {"a document between blank lines with an unknown member",
         "\n\n{\"data\":[{\"directory\":\"Default\",\"name\":\"Person 1\",\"extra\":1}],\"success\":true,"
         "\"version\":2}\n\n",
         R"([{"directory":"Default","name":"Person 1"}])"},
        {"success false", R"({"success":false,"data":[{"directory":"Default","name":"Person 1"}]})", "[]"},
        {"no success member", R"({"data":[{"directory":"Default","name":"Person 1"}]})", "[]"},
        {"no data", R"({"success":true})", "[]"},
        {"a profile without name", R"({"success":true,"data":[{"directory":"Default"}]})", "[]"},
        {"a repeated member", R"({"success":true,"success":true,"data":[]})", "[]"},
        {"not JSON", "Profiles: Default", "[]"},
        {"a document followed by text", R"({"success":true,"data":[]} more)", "[]"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_compact_json(parse_profiles_document(c.output)), c.expected);
    }
}

TEST(AgentBrowserProfiles, are_read_from_agent_browser_and_a_failed_run_gives_none) {
    // The same valid document is printed in both cases, so the empty list of the second can come
    // only from the exit status 1.
    std::string const document = R"({"success":true,"data":[{"directory":"Profile 1","name":"Work"}]})";
    struct Case {
        std::string state;
        char const* expected;
    };
    // Wrapping the document in Json and printing it turns it into a quoted string with its inner
    // quotes escaped, so it can stand as a value inside state.json.
    std::vector<Case> const cases{
        {R"({"profiles":)" + to_compact_json(Json(document)) + "}",
         R"([{"directory":"Profile 1","name":"Work"}])"},
        {R"({"fail":{"profiles":{"status":1,"stdout":)" + to_compact_json(Json(document)) + "}}}", "[]"},
    };
    for (auto const& c : cases) {
        TempDir state;
        testing::write_text(state / "state.json", c.state);
        testing::EnvOverride state_variable("TAMSU_FAKE_AGENT_BROWSER_STATE", state.path().string());
        auto const profiles = list_agent_browser_profiles(fake_agent_browser);
        // A run that fails still counts as a successful call with no profiles. An error is kept
        // for a program that could not be started, as checked after the loop.
        ASSERT_TRUE(profiles) << profiles.error().text();
        EXPECT_EQ(to_compact_json(*profiles), c.expected);
    }
    auto const missing = list_agent_browser_profiles("/nonexistent/agent-browser");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("agent-browser profiles failed: "))
        << missing.error().text();
}

} // namespace
} // namespace tamsu

namespace tamsu {
namespace {

// Looks up a desktop entry by its id in two data folders and resolves the program that its Exec
// line names. The result is null unless the entry is found and its program exists.
TEST(UserBrowser, is_the_program_of_the_default_desktop_entry) {
    struct Case {
        char const* name;
        char const* id;
        char const* entry;                   // in the second data folder; null for none
        std::optional<std::string> app_path; // "PATH/x" for the PATH folder, else absolute
        // Null exactly in the cases without an app_path, where it is not read.
        char const* command;
    };
    // In the second case the line Exec = "web browser" --new %u ends in a carriage return. The
    // program is the quoted name, found on the PATH, while the command keeps its quotes and %u and
    // loses the spaces around the equals sign and the carriage return. In the first case the Exec
    // line of the later group must not replace /bin/sh.
    std::vector<Case> const cases{
        {"an absolute program", "chromium.desktop",
         "[Desktop Entry]\nName=Chromium\nExec=/bin/sh %U\n[Desktop Action new-window]\nExec=/x\n", "/bin/sh",
         "/bin/sh %U"},
        {"a program on the PATH", "web.desktop", "[Desktop Entry]\r\nExec = \"web browser\" --new %u\r\n",
         "PATH/web browser", "\"web browser\" --new %u"},
        {"an Exec line of another group only", "web.desktop", "[Desktop Action x]\nExec=/bin/sh\n",
         std::nullopt, nullptr},
        {"a program that is not there", "web.desktop", "[Desktop Entry]\nExec=/nonexistent/web\n",
         std::nullopt, nullptr},
        {"no entry", "web.desktop", nullptr, std::nullopt, nullptr},
        {"an answer that leads out of the folder", "../applications/web.desktop",
         "[Desktop Entry]\nExec=/bin/sh\n", std::nullopt, nullptr},
        {"an answer that is no entry", "", nullptr, std::nullopt, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        // The first data folder exists but holds no entry, so a hit shows that the search went on
        // to the second.
        std::filesystem::create_directories(root / "home/applications");
        // Written as web.desktop whatever the id is. For the id "../applications/web.desktop" the
        // file it leads to therefore exists, and the null result must come from the form of the id
        // and not from a missing file.
        if (c.entry)
            testing::write_text(root / "share/applications/web.desktop", c.entry);
        if (c.entry && std::string_view(c.id) == "chromium.desktop")
            testing::write_text(root / "share/applications/chromium.desktop", c.entry);
        make_program(root / "PATH/web browser");
        auto const found =
            user_browser_from_entry(c.id, {root / "home", root / "share"}, (root / "PATH").string());
        if (!c.app_path) {
            EXPECT_EQ(user_browser_json(found), Json(nullptr));
            continue;
        }
        ASSERT_TRUE(found);
        // Both forms must come back as an absolute path: "PATH/web browser" is placed under the
        // root, and "/bin/sh" stands as it is.
        std::string const expected_path =
            c.app_path->starts_with("PATH/") ? (root / *c.app_path).string() : *c.app_path;
        Json expected = Json::object();
        expected["appPath"] = expected_path;
        expected["command"] = c.command;
        EXPECT_EQ(user_browser_json(found), expected);
    }
}

} // namespace
} // namespace tamsu
