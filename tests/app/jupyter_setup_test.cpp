/*
 * Runs the Jupyter set-up against a fake `uv` that logs its calls, and checks the commands, their
 * order, the progress lines and the server.json that results. The fixture's tests call
 * setup_jupyter_env directly with the fake's path, while the command test goes through the harness
 * and lets it find the fake on PATH. A set-up creates the environment if its interpreter is
 * missing, then installs the packages, and leaves a server.json only when that succeeded. A last
 * test checks the tool report.
 */
#include "app/jupyter_setup.h"
#include "core/jupyter/jupyter_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace tamsu {
namespace {

using testing::CommandHarness;
using ::testing::ElementsAre;
using testing::EnvOverride;
using ::testing::HasSubstr;
using testing::TempDir;

std::filesystem::path const fake_uv = std::filesystem::path(TAMSU_FAKES_DIR) / "uv";

// A missing file gives no lines, so a `uv` that was never run reads as no calls.
std::vector<std::string> lines_of(std::filesystem::path const& file) {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(file))
        return lines;
    std::istringstream stream(testing::read_text(file));
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class JupyterSetupTest : public ::testing::Test {
  protected:
    // The log lies in the fixture's own temporary folder, so each test counts only its own calls.
    JupyterSetupTest() : m_log("TAMSU_FAKE_UV_LOG", (dir / "uv.log").string()) {
        uv.program = fake_uv;
        uv.task = "jupyter";
    }

    std::vector<std::string> uv_calls() { return lines_of(dir / "uv.log"); }

    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    UvRun uv;
    std::vector<std::string> progress;
    // Keeps the task beside the text, so the expected lines also prove that `uv.task` reaches the
    // sink.
    ProgressSink sink = [this](SetupProgress const& line) {
        progress.push_back(line.task + ": " + line.line);
    };

  private:
    EnvOverride m_log;
};

TEST_F(JupyterSetupTest,
       a_first_set_up_makes_the_environment_installs_and_gives_the_server_a_port_and_token) {
    ASSERT_TRUE(setup_jupyter_env(*env, uv, sink));
    auto const folder = jupyter_env_dir(*env);
    std::string const python = jupyter_env_tool(*env, "python").string();
    // The bracketed ending is the fake's note of the mirror settings it was run with; unset means
    // that none was passed on.
    EXPECT_THAT(
        uv_calls(),
        ElementsAre("venv " + folder.string() +
                        " --python 3.12 --allow-existing [index=unset python-mirror=unset]",
                    "pip install --python " + python +
                        " jupyterlab==4.4.1 jupyter-collaboration==4.0.2 jupyter-mcp-server ipykernel numpy "
                        "pandas matplotlib scipy statsmodels pyDOE3 [index=unset python-mirror=unset]"));
    EXPECT_THAT(progress, ElementsAre("jupyter: Using CPython 3.12.3",
                                      "jupyter: Creating virtual environment at: " + folder.string()));
    std::string const written = testing::read_text(folder / "server.json");
    // The whole file must match, so a further key would fail; 32 hex digits make a token of 16
    // bytes.
    EXPECT_TRUE(std::regex_match(written, std::regex(R"(\{"port":[0-9]+,"token":"[0-9a-f]{32}"\})")))
        << written;

    // Again: the interpreter is there, the packages are installed anew, the port and token stay.
    ASSERT_TRUE(setup_jupyter_env(*env, uv, sink));
    // Two calls came from the first run, so the second run added one, and the next line shows it
    // was the install and not another `venv`.
    EXPECT_EQ(uv_calls().size(), 3u);
    EXPECT_THAT(uv_calls()[2], ::testing::StartsWith("pip install"));
    EXPECT_EQ(testing::read_text(folder / "server.json"), written);
}

TEST_F(JupyterSetupTest, an_unreadable_server_meta_is_replaced_and_a_failed_install_writes_none) {
    std::filesystem::create_directories(jupyter_env_dir(*env));
    testing::write_text(jupyter_env_dir(*env) / "server.json", "not json");
    ASSERT_TRUE(setup_jupyter_env(*env, uv, sink));
    EXPECT_TRUE(read_server_meta(*env));

    // Removed so that a file found after the failure could only come from the failed run. The
    // interpreter from the first run remains, so this run goes straight to `pip install`, the step
    // named in the error.
    std::filesystem::remove(jupyter_env_dir(*env) / "server.json");
    // The doubled backslashes hand the fake a literal \n, which it prints as a line break; the
    // error keeps the inner break and drops the last one.
    uv.environment = {{"TAMSU_FAKE_UV_OUTPUT", "Resolving\\nerror: no network\\n"},
                      {"TAMSU_FAKE_UV_EXIT", "1"}};
    auto const failed = setup_jupyter_env(*env, uv, sink);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "uv pip install failed: Resolving\nerror: no network");
    EXPECT_FALSE(std::filesystem::exists(jupyter_env_dir(*env) / "server.json"));
}

TEST(JupyterSetupCommand, runs_the_uv_on_the_path_with_the_stored_mirrors) {
    CommandHarness harness;
    EnvOverride const log("TAMSU_FAKE_UV_LOG", (harness.root() / "uv.log").string());
    // The fakes come first, so they win over a real `uv` in the system folders.
    EnvOverride const path("PATH", std::string(TAMSU_FAKES_DIR) + ":/usr/bin:/bin");
    // The spaces around the address are trimmed before it is stored, and the empty Python mirror
    // reaches `uv` as unset, not as an empty value.
    ASSERT_TRUE(harness.call("set_mirror_setting",
                             {{"pypi", " https://pypi.mirror.example/simple "}, {"python", ""}}));
    EXPECT_EQ(MUST(harness.call("get_mirror_setting")),
              (Json{{"pypi", "https://pypi.mirror.example/simple"}, {"python", ""}}));

    EXPECT_EQ(MUST(harness.call("setup_jupyter")), nullptr);
    auto const calls = lines_of(harness.root() / "uv.log");
    ASSERT_EQ(calls.size(), 2u);
    // The second call is the install, the step that fetches packages from the index.
    EXPECT_THAT(calls[1], HasSubstr("[index=https://pypi.mirror.example/simple python-mirror=unset]"));
    EXPECT_EQ(MUST(harness.call("jupyter_status"))["installed"], false) << "the fake installs no server";
}

TEST(ToolReportCommand, answers_the_six_tools_in_order) {
    CommandHarness harness;
    Json const report = MUST(harness.call("detect_tools"));
    std::vector<std::string> names;
    for (Json const& tool : report)
        names.push_back(tool["name"].get<std::string>());
    EXPECT_THAT(names, ElementsAre("Python", "R", "Node.js", "uv", "Jupyter", "Git"));
    // Git is entry 5 by the order just checked; whether the other tools are found depends on the
    // machine, so only their names are compared.
    EXPECT_EQ(report[5]["found"], true) << "git is installed here";
}

} // namespace
} // namespace tamsu
