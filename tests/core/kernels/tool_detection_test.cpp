/*
 * Checks the report on installed tools: how a version is read from a program's output, which tools
 * are found on PATH, and when a managed copy stands in for a missing one. The tools are shell
 * scripts in a temporary folder, with PATH and HOME pointed there, so what is installed on the
 * machine does not show up in the result.
 */
#include "core/jupyter/jupyter_env.h"
#include "core/kernels/tool_detection.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::EnvOverride;
using testing::TempDir;

// A program that answers "--version" with `script`'s output and status.
void write_tool(std::filesystem::path const& path, std::string_view script) {
    // The managed tool lies several folders deep in an environment that was not set up, so its
    // parents are made first.
    std::filesystem::create_directories(path.parent_path());
    testing::write_text(path, "#!/bin/sh\n" + std::string(script) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

TEST(ToolDetection, the_version_is_the_first_line_of_output_else_of_errors) {
    struct Case {
        std::string_view out;
        std::string_view err;
        std::optional<std::string> version;
    };
    // The error stream is read only when the standard output is empty. An output of just "\n" is
    // not empty: its first line is blank, so there is no version, even with "git version 2.39.5"
    // among the errors.
    Case const cases[] = {
        {"Python 3.11.2\r\nmore\n", "", "Python 3.11.2"},
        {"", "  v18.19.0  \n", "v18.19.0"},
        {"\nR scripting front-end version 4.2.2\n", "", std::nullopt},
        {"\n", "git version 2.39.5", std::nullopt},
        {"", "", std::nullopt},
        {"uv 0.5 \xff", "", "uv 0.5 \xef\xbf\xbd"},
    };
    for (auto const& [out, err, version] : cases)
        EXPECT_EQ(first_version_line(out, err), version) << out << "|" << err;
}

TEST(ToolDetection, the_report_has_six_tools_in_order_from_the_path_and_the_managed_copies) {
    TempDir dir;
    auto const bin = dir / "bin";
    // This one answers on the error stream, and under the name "python" with no python3 beside it.
    write_tool(bin / "python", "echo 'Python 3.11.2' >&2");
    write_tool(bin / "node", "echo v18.19.0");
    // It prints a version but exits with 1, so it is reported as not found and without a version.
    write_tool(bin / "git", "echo 'git version 2.39.5'; exit 1");
    auto const env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    write_tool(jupyter_env_tool(*env, "jupyter-lab"), "echo 4.4.1");
    // The scripts still work with this PATH, since their shell is named by an absolute path and
    // echo and exit are built into it.
    EnvOverride const path("PATH", bin.string());
    EnvOverride const home("HOME", dir.path().string());

    Json const expected = Json::parse(R"([
        {"name": "Python", "found": true, "version": "Python 3.11.2", "managed": false},
        {"name": "R", "found": false, "version": null, "managed": false},
        {"name": "Node.js", "found": true, "version": "v18.19.0", "managed": false},
        {"name": "uv", "found": false, "version": null, "managed": false},
        {"name": "Jupyter", "found": true, "version": "4.4.1", "managed": true},
        {"name": "Git", "found": false, "version": null, "managed": false}])");
    EXPECT_EQ(detect_tools(*env), expected);
}

TEST(ToolDetection, a_managed_copy_counts_only_when_the_path_has_none_and_is_found_even_when_broken) {
    TempDir dir;
    write_tool(dir / "broken", "exit 3");
    write_tool(dir / "working", "echo 'Python 3.12.3'");
    // The versions differ, 3.11.2 on the path and 3.12.3 in the managed copy, so the result tells
    // which one was taken.
    ToolInfo const on_path{"Python", true, "Python 3.11.2", false};
    ToolInfo const missing{"Python", false, std::nullopt, false};
    EXPECT_EQ(tool_info_json(prefer_managed_copy(on_path, dir / "working")), tool_info_json(on_path));
    EXPECT_EQ(tool_info_json(prefer_managed_copy(missing, dir / "absent")), tool_info_json(missing));
    EXPECT_EQ(tool_info_json(prefer_managed_copy(missing, dir / "working")),
              tool_info_json({"Python", true, "Python 3.12.3", true}));
    // A managed copy needs only to exist to be found; when it fails, just its version is lost. A
    // failing program on PATH, such as git in the report above, counts as absent.
    EXPECT_EQ(tool_info_json(prefer_managed_copy(missing, dir / "broken")),
              tool_info_json({"Python", true, std::nullopt, true}));
}

} // namespace
} // namespace tamsu
