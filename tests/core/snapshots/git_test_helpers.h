#pragma once

#include "tamsu/platform/process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tamsu::testing {

// Runs the real git in `folder` as a user would; fails the test when git fails.
inline std::string git(std::filesystem::path const& folder, std::vector<std::string> arguments) {
    platform::ProcessOptions options;
    options.program = "git";
    options.working_dir = folder;
    options.arguments = std::move(arguments);
    auto environment = platform::Environment::current();
    environment.set("GIT_AUTHOR_NAME", "Researcher");
    environment.set("GIT_AUTHOR_EMAIL", "researcher@example.invalid");
    environment.set("GIT_COMMITTER_NAME", "Researcher");
    environment.set("GIT_COMMITTER_EMAIL", "researcher@example.invalid");
    options.environment = std::move(environment);
    auto ran = platform::run_captured(options);
    EXPECT_TRUE(ran && ran->status.success()) << (ran ? ran->stderr_text : ran.error().text());
    if (!ran)
        return {};
    auto text = ran->stdout_text;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The answer of a git run that may fail: its trimmed output, or "(failed)".
inline std::string git_or_failed(std::filesystem::path const& folder, std::vector<std::string> arguments) {
    platform::ProcessOptions options;
    options.program = "git";
    options.working_dir = folder;
    options.arguments = std::move(arguments);
    auto ran = platform::run_captured(options);
    if (!ran || !ran->status.success())
        return "(failed)";
    auto text = ran->stdout_text;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace tamsu::testing
