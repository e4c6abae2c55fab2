#include "core/jupyter/uv_runner.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

std::filesystem::path const fake_uv = std::filesystem::path(TAMSU_FAKES_DIR) / "uv";

// A run of the stand-in uv that prints `output` and exits with `status`.
UvRun fake_run(std::string output, int status = 0, std::string label = "uv pip install") {
    UvRun run;
    run.program = fake_uv;
    run.task = "jupyter";
    run.label = std::move(label);
    run.arguments = {"pip", "install", "numpy"};
    run.environment = {{"TAMSU_FAKE_UV_OUTPUT", std::move(output)},
                       {"TAMSU_FAKE_UV_EXIT", std::to_string(status)}};
    return run;
}

// The sink captures this, so a Recorder must stay in place and outlive the run it is handed to.
// Both lists grow by one per report, so equal positions belong together.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<std::string> tasks;
    ProgressSink sink() {
        return [this](SetupProgress const& progress) {
            lines.push_back(progress.line);
            tasks.push_back(progress.task);
        };
    }
};

TEST(UvRunner, output_is_cut_into_lines_at_every_carriage_return_and_line_feed) {
    struct Case {
        std::string_view chunk;
        std::vector<std::string> lines;
    };
    // Pieces that are empty or only white space are dropped, which is why \r\n gives no extra
    // line. A last piece without a line end still counts, as "Downloading 100%" shows. The byte
    // 0xFF is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD.
    Case const cases[] = {
        {"Resolved 10 packages\r\nPrepared 3 packages\n\n   \n",
         {"Resolved 10 packages", "Prepared 3 packages"}},
        {"Downloading 10%\rDownloading 55%\rDownloading 100%",
         {"Downloading 10%", "Downloading 55%", "Downloading 100%"}},
        {" \t\r\n", {}},
        {"bad \xff byte\n", {"bad \xef\xbf\xbd byte"}},
    };
    for (auto const& [chunk, lines] : cases)
        EXPECT_EQ(progress_lines(chunk), lines) << chunk;
}

TEST(UvRunner, every_line_reaches_the_page_with_its_task_as_it_comes) {
    Recorder recorder;
    ASSERT_TRUE(
        run_uv(fake_run("Resolved 10 packages\\r\\nPrepared 3 packages\\n\\n   \\n"), recorder.sink()));
    EXPECT_THAT(recorder.lines, ElementsAre("Resolved 10 packages", "Prepared 3 packages"));
    EXPECT_THAT(recorder.tasks, ElementsAre("jupyter", "jupyter"));
}

TEST(UvRunner, a_failed_run_ends_its_error_with_the_last_twelve_lines) {
    std::string twenty_lines;
    std::string last_twelve;
    for (int line = 1; line <= 20; ++line) {
        twenty_lines += "line " + std::to_string(line) + "\\n";
        if (line >= 9)
            last_twelve += (line == 9 ? "" : "\n") + ("line " + std::to_string(line));
    }
    struct Case {
        UvRun run;
        std::string error;
    };
    // Output of white space alone reads the same as no output, and the run's label opens the
    // message.
    Case const cases[] = {
        {fake_run("", 1), "uv pip install failed: (no output)"},
        {fake_run(twenty_lines, 2), "uv pip install failed: " + last_twelve},
        {fake_run("   \\n", 1, "uv venv"), "uv venv failed: (no output)"},
    };
    for (auto const& [run, error] : cases) {
        // A null sink is allowed: the error still holds the output although nobody listens.
        auto const ran = run_uv(run, nullptr);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().text(), error);
    }
}

TEST(UvRunner, a_run_silent_past_the_limit_is_killed_and_names_the_hosts) {
    TempDir dir;
    UvRun run = fake_run("Downloading cpython-3.12\\n");
    run.environment.emplace_back("TAMSU_FAKE_UV_STALL", "60");
    run.stall_limit = std::chrono::milliseconds(300);
    Recorder recorder;
    auto const started = std::chrono::steady_clock::now();
    auto const ran = run_uv(run, recorder.sink());
    ASSERT_FALSE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(
        ran.error().text(),
        "uv pip install stalled \u2014 no output for 10 minutes. Check your network/proxy (needs github.com "
        "and pypi.org), and consider excluding the app data folder from real-time antivirus scanning, "
        "then retry.");
    // What was printed before the silence reaches the sink even though the run is killed.
    EXPECT_THAT(recorder.lines, ElementsAre("Downloading cpython-3.12"));
}

TEST(UvRunner, a_program_that_cannot_start_fails_under_its_label) {
    UvRun run = fake_run("");
    run.program = "/nonexistent/uv";
    run.label = "uv venv";
    auto const ran = run_uv(run, nullptr);
    ASSERT_FALSE(ran);
    EXPECT_THAT(ran.error().text(), HasSubstr("uv venv failed to run: "));
}

TEST(UvRunner, venv_arguments_ask_for_python_312_and_a_download_only_when_managed) {
    EXPECT_THAT(uv_venv_args("/data/env", PythonChoice::FoundOnMachine),
                ElementsAre("venv", "/data/env", "--python", "3.12", "--allow-existing"));
    EXPECT_THAT(uv_venv_args("/data/env", PythonChoice::Managed),
                ElementsAre("venv", "/data/env", "--python", "3.12", "--allow-existing", "--managed-python"));
}

TEST(UvRunner, without_a_usable_python_the_environment_is_made_again_with_a_downloaded_one) {
    TempDir dir;
    auto const folder = dir / "env";
    std::filesystem::create_directories(folder);
    // This file is a witness: it is gone at the end only if the folder was cleared before the
    // second attempt.
    testing::write_text(folder / "left-over", "from an earlier attempt");
    UvRun base = fake_run("");
    base.environment.emplace_back("TAMSU_FAKE_UV_NO_SYSTEM_PYTHON", "1");
    Recorder recorder;
    ASSERT_TRUE(create_uv_venv(base, folder, recorder.sink()));
    // One sink serves both attempts: uv's complaint from the first, the wrapper's own notice, then
    // the output of the second.
    EXPECT_THAT(
        recorder.lines,
        ElementsAre("error: No interpreter found for Python 3.12 in virtual environments or search path",
                    "System Python unusable \u2014 downloading an isolated managed Python\u2026",
                    "Using CPython 3.12.3", "Creating virtual environment at: " + folder.string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "left-over"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bin" / "python"));
}

TEST(UvRunner, when_both_attempts_fail_the_error_holds_both) {
    TempDir dir;
    UvRun base = fake_run("");
    base.environment.emplace_back("TAMSU_FAKE_UV_NO_SYSTEM_PYTHON", "1");
    // With the download refused as well, the second attempt fails too. Its label, "uv venv
    // (managed Python)", tells the two failures apart in the joined text.
    base.environment.emplace_back("TAMSU_FAKE_UV_NO_DOWNLOAD", "1");
    auto const made = create_uv_venv(base, dir / "env", nullptr);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(),
              "system Python failed (uv venv failed: error: No interpreter found for Python 3.12 in virtual "
              "environments or search path); managed-Python fallback also failed: uv venv (managed Python) "
              "failed: error: Failed to download cpython-3.12");
}

} // namespace
} // namespace tamsu
