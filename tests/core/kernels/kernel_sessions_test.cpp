/*
 * Checks how a request for a kernel is turned into a session: the language name is parsed, then
 * kernel_target yields a key and a working directory. The key decides which requests share a
 * kernel, so different spellings of one notebook must give the same key. The notebooks are real
 * files in a temporary workspace, because targets are built from canonical paths and a notebook
 * that does not exist is refused.
 */
#include "core/kernels/kernel_sessions.h"
#include "core/workspace/locations.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(KernelSessions, languages_are_named_loosely_and_checked) {
    struct Case {
        char const* text;
        std::optional<KernelLanguage> language;
    };
    // Case and surrounding white space are ignored, and an empty name means Python.
    Case const cases[] = {
        {"", KernelLanguage::Python},
        {"python", KernelLanguage::Python},
        {" Python3 ", KernelLanguage::Python},
        {"PYTHON", KernelLanguage::Python},
        {"R", KernelLanguage::R},
        {" r\t", KernelLanguage::R},
        {" Julia ", std::nullopt},
    };
    for (auto const& [text, language] : cases) {
        auto const parsed = parse_kernel_language(text);
        if (language)
            EXPECT_EQ(parsed, *language) << text;
        else
            EXPECT_EQ(parsed.error().text(), "unsupported kernel language: julia");
    }
}

TEST(KernelSessions, a_notebook_has_one_kernel_per_language_however_it_is_named) {
    TempDir dir;
    auto const env = new_app_env(dir / "app", dir / "resources", dir / "Documents", "1.0.0");
    auto const workspace = MUST(active_workspace_dir(*env));
    write_text(workspace / "analysis/one.ipynb", "{}");
    write_text(workspace / "analysis/two.ipynb", "{}");
    // The key holds the canonical path, so the expected one is made canonical too; a temporary
    // folder reached through a symbolic link would otherwise not match.
    auto const canonical = std::filesystem::canonical(workspace / "analysis/one.ipynb");

    auto const relative =
        MUST(kernel_target(*env, KernelLanguage::Python, "analysis/one.ipynb", std::nullopt));
    auto const absolute = MUST(kernel_target(*env, KernelLanguage::Python, canonical.string(), "workspace"));
    EXPECT_EQ(relative.key, "python:" + canonical.string());
    EXPECT_EQ(absolute.key, relative.key);
    EXPECT_EQ(relative.working_dir, canonical.parent_path());
    EXPECT_EQ(MUST(kernel_target(*env, KernelLanguage::R, "analysis/one.ipynb", std::nullopt)).key,
              "r:" + canonical.string());
    // Two notebooks in one folder share the working directory but not the kernel.
    auto const other = MUST(kernel_target(*env, KernelLanguage::Python, "analysis/two.ipynb", std::nullopt));
    EXPECT_NE(other.key, relative.key);
    EXPECT_EQ(other.working_dir, relative.working_dir);

    // Without a notebook the workspace itself is the target. The root is not looked at then, so
    // even an unknown scope passes here, while the last failure below shows it refused once a
    // notebook is named.
    for (std::optional<std::string> const& blank :
         {std::optional<std::string>(), std::optional<std::string>(" \n")}) {
        auto const target = MUST(kernel_target(*env, KernelLanguage::R, blank, "no-such-scope"));
        EXPECT_EQ(target.key, "r:@workspace");
        EXPECT_EQ(target.working_dir, workspace);
    }

    struct Failure {
        std::string notebook;
        std::optional<std::string> root;
        char const* text;
    };
    // The file outside does exist, so its refusal comes from where it lies and not from its
    // absence.
    write_text(workspace / "../outside.ipynb", "{}");
    // The third path begins with the workspace's own path and leaves it through "..", so comparing
    // the beginnings of the paths would not be enough to catch it.
    Failure const failures[] = {
        {"analysis/missing.ipynb", std::nullopt, "file not found"},
        {"../outside.ipynb", std::nullopt, "path escapes the workspace"},
        {(workspace / "../outside.ipynb").string(), std::nullopt, "path escapes the workspace"},
        {"analysis/one.ipynb", "elsewhere", "unknown root scope: elsewhere"},
    };
    for (auto const& [notebook, root, text] : failures) {
        auto const target = kernel_target(*env, KernelLanguage::Python, notebook, root);
        ASSERT_FALSE(target) << notebook;
        EXPECT_EQ(target.error().text(), text) << notebook;
    }
}

} // namespace
} // namespace tamsu
