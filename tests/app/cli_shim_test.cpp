/*
 * Installs, queries and runs a `vyd` launcher inside a temporary home, where a copy of echo as the
 * program makes passed arguments visible. Each test builds a ShimWorld, adjusts its places if
 * needed, calls install_shim or shim_status, and then checks the JSON answer or the files on disk.
 * Two tests also start child processes, to show that the launcher is found through the profile and
 * that it cleans up after the program is gone.
 */
#include "app/terminals/cli_shim.h"
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A home and an executable of its own: a copy of /bin/echo plays the vyd program.
struct ShimWorld {
    TempDir dir;
    ShimPlaces places;

    // Neither default folder lies in the temporary home, so the shim goes to `.local/bin` there
    // and depends on the profile to be found.
    explicit ShimWorld(std::optional<std::string> path_value = "/usr/bin:/bin") {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "app");
        fs::copy_file("/bin/echo", dir / "app/vyd");
        places = {dir / "app/vyd", dir / "home", std::move(path_value)};
    }
};

std::string read(fs::path const& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CliShim, installs_once_runs_the_program_and_puts_its_folder_on_path_through_the_profile) {
    ShimWorld world;
    Json const status = MUST(install_shim(world.places));
    fs::path const shim = world.dir / "home/.local/bin/vyd";
    EXPECT_EQ(status["shim"], shim.string());
    EXPECT_EQ(status["installed"], true);
    EXPECT_EQ(status["occupied"], false);
    EXPECT_EQ(status["route"], "shell-profile");
    EXPECT_EQ(status["pathHint"], nullptr);
    MUST(install_shim(world.places));
    std::string const profile = read(world.dir / "home/.profile");
    // Searching from the front and from the back meets at one position only when the marker does
    // not repeat.
    EXPECT_EQ(profile.find(">>> Veyra Desktop CLI wrapper"), profile.rfind(">>> Veyra Desktop CLI wrapper"))
        << "the block is added once";

    platform::ProcessOptions run;
    run.program = "/bin/sh";
    // With `sh -c`, the first argument after the script text becomes `$0`. The script therefore
    // sources the profile first and then finds `vyd` through the PATH it sets.
    run.arguments = {"-c", ". \"$0\"; vyd hello world", (world.dir / "home/.profile").string()};
    auto const ran = MUST(platform::run_captured(run, std::chrono::seconds(60)));
    EXPECT_EQ(ran.stdout_text, "hello world\n");
}

TEST(CliShim, a_folder_on_path_is_used_as_it_is) {
    ShimWorld world;
    fs::create_directories(world.dir / "home/bin");
    // The entry ends in a slash on purpose: it must still be recognised as the folder, and the
    // reported shim path has no doubled slash.
    world.places.path_value = "/usr/bin:" + (world.dir / "home/bin/").string();
    Json const status = MUST(install_shim(world.places));
    EXPECT_EQ(status["shim"], (world.dir / "home/bin/vyd").string());
    EXPECT_EQ(status["route"], "already-on-path");
    EXPECT_FALSE(fs::exists(world.dir / "home/.profile"));
}

TEST(CliShim, a_file_that_is_not_ours_is_left_alone) {
    ShimWorld world;
    fs::path const shim = world.dir / "home/.local/bin/vyd";
    fs::create_directories(shim.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // status is read.
    std::ofstream(shim) << "#!/bin/sh\necho mine\n";
    Json const status = MUST(shim_status(world.places));
    EXPECT_EQ(status["occupied"], true);
    EXPECT_EQ(status["installed"], false);
    EXPECT_EQ(status["route"], "unreachable");
    EXPECT_EQ(status["pathHint"], "export PATH=\"" + shim.parent_path().string() + ":$PATH\"");
    auto const refused = install_shim(world.places);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), shim.string() + " already exists and is not ours");
    EXPECT_EQ(read(shim), "#!/bin/sh\necho mine\n");
}

TEST(CliShim, without_the_program_nothing_is_installed) {
    ShimWorld world;
    world.places.binary.reset();
    auto const refused = install_shim(world.places);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "this build does not carry the vyd command");
    // Asking for the status still succeeds without a program and reports a null binary; only
    // installing is an error.
    Json const status = MUST(shim_status(world.places));
    EXPECT_EQ(status["binary"], nullptr);
    EXPECT_EQ(status["installed"], false);
}

TEST(CliShim, the_shim_removes_itself_once_the_program_is_gone) {
    ShimWorld world;
    MUST(install_shim(world.places));
    fs::path const shim = world.dir / "home/.local/bin/vyd";
    fs::remove(world.dir / "app/vyd");
    platform::ProcessOptions run;
    run.program = shim;
    auto const ran = MUST(platform::run_captured(run, std::chrono::seconds(60)));
    // 127 is the status a shell gives for a command that was not found.
    EXPECT_EQ(ran.status.code, 127);
    EXPECT_NE(ran.stderr_text.find("no longer installed"), std::string::npos);
    EXPECT_FALSE(fs::exists(shim));
}

} // namespace
} // namespace tamsu
