/*
 * Checks how the capture picks an interpreter from a command line, asks it for its version and
 * packages, and stores the package list as a lockfile in the workspace. Shell scripts stand in for
 * Python where the answers must be known or the interpreter must hang. The lockfile's name comes
 * from its text, so the tests go from the captured hash to the file and compare the content. The
 * last tests use the lockfile functions directly, with damaged files, bad ids and a symbolic link.
 */
#include "core/provenance/environment_capture.h"
#include "core/support/hashing.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace tamsu {
namespace {

using testing::EnvOverride;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// The script needs both its first line and the execute permission to be started like a real
// interpreter.
void write_program(std::filesystem::path const& path, std::string const& script) {
    write_text(path, "#!/bin/sh\n" + script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(InterpreterFromCommand, takes_the_first_segment_that_names_python_by_a_path) {
    TempDir dir;
    auto const workspace = dir / "ws";
    write_text(workspace / ".venv/bin/python3", "");
    write_text(workspace / "scripts/python_cleanup.sh", "");
    write_text(workspace / "tools/python3.12w", "");
    std::string const venv = (workspace / ".venv/bin/python3").string();
    struct Case {
        std::string command;
        std::string expected;
    };
    // The first segment that names a Python by path decides: "missing/python" is refused although
    // a usable one follows. Variable assignments before the program are skipped, and after "cd
    // src" a relative path is still taken from the workspace. A bare "python" names no path.
    Case const cases[] = {
        {"python train.py", "not named"},
        {"FOO=1 BAR=2 .venv/bin/python3 -m pytest", venv},
        {"cd src && .venv/bin/python3 train.py", venv},
        {"& \"" + venv + "\" run.py", venv},
        {"'" + venv + "' run.py", venv},
        {"tools/python3.12w x.py", (workspace / "tools/python3.12w").string()},
        {"tools/python.exe run.py", "refused"},
        {"missing/python a.py; " + venv + " b.py", "refused"},
        {"/opt/Python312/Python run.py", "not named"},
        {"FOO=1", "not named"},
        {"echo hi | sort\n" + venv, venv},
        // A workspace script whose name merely begins with "python" is no interpreter.
        {"scripts/python_cleanup.sh --all", "not named"},
        {"./python-tool/run.sh", "not named"},
    };
    for (auto const& test : cases) {
        auto const named = interpreter_from_command(workspace, test.command);
        std::string got;
        // Folds the three outcomes, a path and two kinds of none, into one text, so that the table
        // can hold them all.
        if (auto const* path = std::get_if<std::string>(&named))
            got = *path;
        else
            got = std::get<NoInterpreter>(named) == NoInterpreter::Refused ? "refused" : "not named";
        EXPECT_EQ(got, test.expected) << test.command;
    }
}

TEST(EnvironmentCapture, names_packages_of_the_environment_as_it_is_now) {
    TempDir dir;
    auto const site = dir / "site-packages";
    std::filesystem::create_directories(site / "alpha-1.0.dist-info");
    // An interpreter whose package folder is `site` and whose packages are its entries.
    auto const python = dir / "env/bin/python3";
    // The script tells the questions apart by their first argument. For the package list it reads
    // the folder anew each time, and sed turns "alpha-1.0.dist-info" into "alpha==1.0", so adding
    // a folder is enough to install a package.
    write_program(python, "case \"$1\" in\n"
                          "  --version) echo 'Python 3.12.4' ;;\n"
                          "  -c) echo '" +
                              site.string() +
                              "' ;;\n"
                              "  -m) ls '" +
                              site.string() +
                              "' | sed 's/-\\(.*\\).dist-info/==\\1/' ;;\n"
                              "esac\n");
    auto const workspace = dir / "ws";
    std::filesystem::create_directories(workspace);

    EnvInfo const first = capture_environment(workspace, "9.9", std::nullopt, python.string());
    EXPECT_EQ(first.python, "3.12.4");
    EXPECT_EQ(first.app, "9.9");
    EXPECT_EQ(first.platform, build_platform_name());
    ASSERT_TRUE(first.packages);
    EXPECT_EQ(first.packages->count, 1u);
    // The stored text has no newline at its end, although the script's output has one.
    EXPECT_EQ(read_text(workspace / ".veyra/env" / (first.packages->hash + ".txt")), "alpha==1.0");

    // An unchanged environment must give the same hash and count, or equal runs would seem to
    // differ.
    EXPECT_EQ(capture_environment(workspace, "9.9", std::nullopt, python.string()).packages, first.packages);

    // pip install changes the package folder: the next capture names the new environment.
    std::filesystem::create_directories(site / "beta-2.0.dist-info");
    EnvInfo const after_install = capture_environment(workspace, "9.9", std::nullopt, python.string());
    ASSERT_TRUE(after_install.packages);
    EXPECT_EQ(after_install.packages->count, 2u);
    EXPECT_EQ(read_text(workspace / ".veyra/env" / (after_install.packages->hash + ".txt")),
              "alpha==1.0\nbeta==2.0");
}

// Whether the process is gone; an unreaped zombie has ended too.
bool process_ended(std::string const& pid) {
    // On Linux this file goes away once the process is reaped, so failing to read a line means
    // that it has ended.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // search is for the last one. In "42 (sleep) Z 1" the three characters after it are " Z ", the
    // state of a zombie.
    std::size_t const name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end + 1, 3, " Z ") == 0;
}

TEST(EnvironmentCapture, a_hung_interpreter_is_killed_and_counts_as_absent) {
    TempDir dir;
    auto const python = dir / "hung/python3";
    auto const pids = dir / "pids";
    // Each start notes itself and the child it waits for: both must be killed, not left behind.
    write_program(python, "echo $$ >> '" + pids.string() + "'\nsleep 300 &\necho $! >> '" + pids.string() +
                              "'\nwait\n");
    auto const started = std::chrono::steady_clock::now();
    EnvInfo const env =
        capture_environment(dir.path(), "1", std::nullopt, python.string(), std::chrono::milliseconds(300));
    // The bound is far above the 300 ms limit, to allow for a slow machine, and far below the 300
    // seconds of the sleep, so waiting for the child would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_FALSE(env.python);
    EXPECT_FALSE(env.packages);
    // The hardware is found without the interpreter, so its hang must not cost that part of the
    // result.
    EXPECT_TRUE(env.hardware);

    std::vector<std::string> started_processes;
    std::istringstream lines(read_text(pids));
    for (std::string pid; std::getline(lines, pid);)
        started_processes.push_back(pid);
    // With an empty list the checks below would pass without having looked at any process.
    ASSERT_FALSE(started_processes.empty()) << "the interpreter never ran";
    // A killed orphan is reaped by whoever adopts it, a moment later.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto const all_ended = [&] { return std::ranges::all_of(started_processes, process_ended); };
    while (!all_ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (std::string const& pid : started_processes)
        EXPECT_TRUE(process_ended(pid)) << "process " << pid << " outlived its time limit";
}

TEST(EnvironmentCapture, works_with_the_real_python3_and_without_any_interpreter) {
    TempDir dir;
    // No interpreter is a normal case: the capture still succeeds and only its Python parts are
    // absent.
    EnvInfo const none = capture_environment(dir.path(), "1", std::nullopt, std::nullopt);
    EXPECT_FALSE(none.python);
    EXPECT_FALSE(none.packages);
    ASSERT_TRUE(none.hardware);
    EXPECT_GT(none.hardware->cores.value_or(0), 0u);

    EnvInfo const real = capture_environment(dir.path(), "1", std::nullopt, std::string("python3"));
    ASSERT_TRUE(real.python);
    EXPECT_TRUE(real.python->starts_with("3.")) << *real.python;
    // A real interpreter may yield no package list, so the lockfile is checked only when there is
    // one.
    if (real.packages) {
        EXPECT_FALSE(read_text(dir / ".veyra/env" / (real.packages->hash + ".txt")).empty());
    }
}

TEST(EnvironmentCapture, lists_gpus_in_the_tools_order) {
    // The folder of fakes goes in front, so its programs are found before installed ones, while
    // the rest of the old path stays usable.
    EnvOverride const path("PATH", std::string(TAMSU_FAKES_DIR) + ":" + std::getenv("PATH"));
    HardwareInfo const hardware = detect_hardware();
    EXPECT_EQ(hardware.gpu, (std::vector<std::string>{"NVIDIA A100-SXM4-80GB", "NVIDIA H100 PCIe"}));
    EXPECT_EQ(hardware.accelerator, "cuda");
}

TEST(EnvLockfile, is_written_once_by_its_id_and_mended_when_damaged) {
    TempDir dir;
    auto const id = write_env_lockfile(dir.path(), "numpy==2.0\nscipy==1.14");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, stable_text_id("numpy==2.0\nscipy==1.14"));
    auto const lockfile = dir / ".veyra/env" / (*id + ".txt");
    EXPECT_EQ(read_text(lockfile), "numpy==2.0\nscipy==1.14");

    // Leaves a cut-off file under the right name. The second write must notice that the content
    // differs and not stop at the file's existence.
    write_text(lockfile, "numpy==2.0\nsci");
    ASSERT_TRUE(write_env_lockfile(dir.path(), "numpy==2.0\nscipy==1.14"));
    EXPECT_EQ(read_text(lockfile), "numpy==2.0\nscipy==1.14");
    // The middle line holds only spaces and a carriage return and is not counted, which leaves
    // two.
    EXPECT_EQ(count_package_lines("a==1\n  \r\nb==2\n"), 2u);

    auto read = [&](std::string const& wanted) {
        auto const text = read_workspace_lockfile(dir.path(), wanted);
        return text ? *text : text.error().text();
    };
    EXPECT_EQ(read(*id), "numpy==2.0\nscipy==1.14");
    // These must fail on their form alone, before any file is looked up. "ABC" below passes that
    // check and fails only because there is no such file, so the two messages tell the stages
    // apart.
    for (char const* bad : {"", "../x", "ab.c", "abg", "a/b"})
        EXPECT_EQ(read(bad), "invalid lockfile id") << bad;
    EXPECT_EQ(read("ABC"), "lockfile unavailable: No such file or directory (os error 2)");
}

TEST(EnvLockfile, a_planted_link_does_not_carry_it_out_of_the_workspace) {
    TempDir dir;
    std::filesystem::create_directories(dir / "ws/.veyra");
    std::filesystem::create_directories(dir / "outside");
    // The folder for lockfiles is itself a link, so a plain write beneath the workspace would land
    // in "outside".
    std::filesystem::create_directory_symlink(dir / "outside", dir / "ws/.veyra/env");
    EXPECT_FALSE(write_env_lockfile(dir / "ws", "numpy==2.0"));
    // A reported failure is not enough: nothing may have been created behind the link before the
    // write gave up.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
}

} // namespace
} // namespace tamsu
