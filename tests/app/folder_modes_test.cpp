/*
 * Checks that the folders the application makes for the user cannot be written by other local
 * users, even under a umask that takes no permission away. The test prepares a source with
 * wide-open modes, opens the umask, runs the commands that create projects, workspaces, logs and
 * snapshots, and then walks each resulting folder for entries that group or others may write.
 */
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::UmaskOverride;
using testing::write_text;

// What lies at or below `root`, links not followed, that others than its owner may write.
std::vector<std::string> writable_by_others(fs::path const& root) {
    std::vector<std::string> found;
    auto const check = [&](fs::path const& path) {
        // `lstat` gives the facts of a link itself, so nothing behind a link is judged.
        struct stat facts {};
        if (::lstat(path.c_str(), &facts) != 0) {
            // A missing path counts as a finding. Otherwise a row whose folder was never made
            // would pass with nothing checked.
            found.push_back(path.string() + " is missing");
            return;
        }
        // Links are passed over because Linux shows them with mode 777 whatever they point to. The
        // mask 022 holds the write bits of group and others: 0775 & 022 gives 020 and is reported,
        // 0755 & 022 gives 0 and is not.
        if (!S_ISLNK(facts.st_mode) && (facts.st_mode & 022) != 0) {
            std::ostringstream line;
            line << fs::relative(path, root.parent_path()).string() << " " << std::oct
                 << (facts.st_mode & 07777);
            found.push_back(line.str());
        }
    };
    check(root);
    std::error_code error;
    for (fs::recursive_directory_iterator entries(root, error), end; !error && entries != end;
         entries.increment(error))
        check(entries->path());
    return found;
}

std::string text_of(Result<Json> const& answer) {
    // Reports a failure but lets the caller go on, with an empty string in place of the path.
    EXPECT_TRUE(answer) << answer.error().text();
    return answer && answer->is_string() ? answer->get<std::string>() : std::string();
}

// Started with umask 000, as a careless session may start us: nothing of the user's may be left
// for another local user to change, to plant a program in that runs as the user.
TEST(FolderModes, what_tamsu_makes_in_the_users_folders_nobody_else_may_write_whatever_the_umask) {
    CommandHarness harness;
    // A folder shared with everyone, as someone else's may come.
    auto const source = harness.root() / "source";
    // Both the folder and the files are opened to everyone further down, so a copy that kept the
    // source's modes would be caught.
    write_text(source / "data/table.csv", "a\n");
    write_text(harness.root() / "outside/notes.txt", "n\n");
    for (auto const& path :
         {source / "data", source / "data/table.csv", harness.root() / "outside/notes.txt"})
        fs::permissions(path, fs::perms::all);

    // Declared outside the block because the checks run after the umask has been put back.
    fs::path base, project, imported, dated;
    {
        // Covers only the commands, so each mode they leave comes from the application and not
        // from the umask.
        UmaskOverride const open_to_all(0);
        base = text_of(harness.call("workspace_base"));
        auto const created = harness.call("create_project", {{"name", "Mine"}});
        ASSERT_TRUE(created) << created.error().text();
        project = created->at("path").get<std::string>();
        auto const copied = harness.call("import_project", {{"path", source.string()}, {"mode", "copy"}});
        ASSERT_TRUE(copied) << copied.error().text();
        imported = copied->at("path").get<std::string>();
        // The writes, the run record and the snapshot that follow land in this workspace, which is
        // why the rows look for logs, versions and a repository under `dated`.
        dated = text_of(harness.call("new_dated_workspace", {{"name", "2024-05-06"}}));
        ASSERT_TRUE(
            harness.call("write_workspace_file", {{"path", "out/deep/result.txt"}, {"content", "r"}}));
        ASSERT_TRUE(
            harness.call("add_paths_to_workspace",
                         {{"paths", Json::array({(harness.root() / "outside/notes.txt").string()})}}));
        ASSERT_TRUE(harness.call("record_provenance", {{"path", "out/deep/result.txt"}, {"tool", "write"}}));
        ASSERT_TRUE(harness.call("record_run", {{"command", "make"}, {"status", "ok"}, {"log", "built\n"}}));
        ASSERT_TRUE(harness.call("commit_workspace_snapshot", {{"message", "after the run"}}));
    }

    struct Row {
        char const* what;
        fs::path folder;
    };
    // Some rows lie inside others. Naming them separately proves that each was really made, since
    // a folder that is absent is itself reported.
    Row const rows[] = {
        {"the base folder", base},
        {"the projects folder", base / "projects"},
        {"the sessions folder", base / "sessions"},
        {"a created project", project},
        {"its snapshot repository, objects included", project / ".git/objects"},
        {"its data folder", project / ".veyra"},
        {"a project imported by copy", imported},
        {"a dated workspace", dated},
        {"its run and provenance logs", dated / ".veyra/logs"},
        {"its saved versions", dated / ".veyra/versions"},
        {"its snapshot repository", dated / ".git"},
    };
    for (Row const& row : rows) {
        auto const found = writable_by_others(row.folder);
        EXPECT_TRUE(found.empty()) << row.what << ": " << ::testing::PrintToString(found);
    }
}

} // namespace
} // namespace tamsu
