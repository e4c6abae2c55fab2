/*
 * Checks that resolve_in_workspace turns each accepted spelling of a path into one relative name
 * with forward slashes, and answers the others with an error.
 */
#include "core/provenance/workspace_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;

TEST(WorkspaceNames, gives_one_name_for_every_form_and_refuses_what_leaves) {
    TempDir dir;
    auto const workspace = dir / "ws";
    testing::write_text(workspace / "data" / "out.csv", "x");
    std::string const absolute = (workspace / "data" / "out.csv").string();
    struct Case {
        std::string path;
        std::string expected;
    };
    // A file need not exist to be resolved, as new/later.txt shows. A .. part is refused even
    // where the result would stay inside, as in a/../b, and a single dot is folded away in the
    // middle but refused at the front. The folder ws2 begins like ws and is still outside, so a
    // plain text prefix would not do.
    Case const cases[] = {
        {"data\\out.csv", "data/out.csv"},
        {"data/out.csv", "data/out.csv"},
        {"data//out.csv", "data/out.csv"},
        {absolute, "data/out.csv"},
        {(workspace / "new" / "later.txt").string(), "new/later.txt"},
        {"a/./b", "a/b"},
        {"data/out/", "data/out"},
        {"../out.csv", "path must stay inside the workspace"},
        {"a/../b", "path must stay inside the workspace"},
        {"./out.csv", "path must stay inside the workspace"},
        {"", "path must stay inside the workspace"},
        {workspace.string(), "path must stay inside the workspace"},
        {(dir / "elsewhere.txt").string(), "path is outside the workspace"},
        {(dir / "ws2" / "a").string(), "path is outside the workspace"},
    };
    for (auto const& test : cases) {
        auto const name = resolve_in_workspace(workspace, test.path);
        EXPECT_EQ(name ? *name : name.error().text(), test.expected) << test.path;
    }
}

} // namespace
} // namespace tamsu
