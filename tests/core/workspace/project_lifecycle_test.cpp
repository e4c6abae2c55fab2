#include "core/workspace/project_lifecycle.h"
#include "tests/core/workspace/hook_recorder.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/file_size_limit.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::HookRecorder;
using testing::WorkspaceEnv;

TEST(ProjectFolderName, maps_blanks_and_forbidden_characters_and_trims_hyphens_and_dots) {
    struct Case {
        std::string_view name;
        std::string_view folder;
    };
    // Runs of hyphens shrink to one, and a name with nothing left becomes "project". Dots inside a
    // word stay, as in "v1.2", but a part made of dots alone vanishes, so "x-..-y" gives "x-y".
    // U+00A0 and U+3000 count as blanks, the zero-width U+200B does not.
    Case const cases[] = {
        {"My Project", "My-Project"},
        {"a/b:c", "a-b-c"},
        {"a - b", "a-b"},
        {"a---b", "a-b"},
        {"--x--", "x"},
        {"x-..-y", "x-y"},
        {"...", "project"},
        {". - .", "project"},
        {"---", "project"},
        {"", "project"},
        {".env", "env"},
        {"..hidden..", "hidden"},
        {"Études", "Études"},
        {"a\"b*c<d>e?f\\g|h", "a-b-c-d-e-f-g-h"},
        {"tab\tnbsp\u00A0ideo\u3000end", "tab-nbsp-ideo-end"},
        {"v1.2 final", "v1.2-final"},
        {"x\u200By", "x\u200By"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(project_folder_name(c.name), c.folder) << c.name;
}

struct ProjectsEnv : WorkspaceEnv {
    HookRecorder hooks{env->workspace_hooks};
    fs::path projects() const { return default_base() / "projects"; }
};

TEST(CreateProject, writes_the_first_record_in_a_free_folder_and_follows_with_harness_and_snapshot) {
    ProjectsEnv workspace;
    // A file put in the resource folder beforehand; finding its text in the new project proves
    // that the harness was copied.
    testing::write_text(workspace.env->resource_dir / "harness" / "AGENTS.md", "shipped");
    auto const entry = create_project_core(*workspace.env, "  My Project  ");
    ASSERT_TRUE(entry) << entry.error().text();
    fs::path const folder = workspace.projects() / "My-Project";
    EXPECT_EQ(entry->name, "My Project");
    EXPECT_EQ(entry->path, folder.string());
    EXPECT_EQ(entry->id.size(), 16u);
    // Finding no character outside this set means the id is lower-case hex throughout.
    EXPECT_EQ(entry->id.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto const meta = read_project_meta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->version, 1u);
    EXPECT_EQ(meta->id, entry->id);
    auto const now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Both times are in milliseconds, so the margin is one minute: wide enough for a slow machine,
    // narrow enough to catch a time kept in seconds.
    EXPECT_NEAR(static_cast<double>(meta->created_at), static_cast<double>(now), 60'000.0);
    EXPECT_EQ(testing::read_text(folder / "AGENTS.md"), "shipped");
    EXPECT_EQ(workspace.hooks.calls(),
              std::vector<std::string>{"snapshot " + folder.string() + ": Initialize project"});

    // The ideographic space U+3000 must be trimmed like a space or tab, or this name would not
    // count as empty.
    EXPECT_EQ(create_project_core(*workspace.env, " \t\u3000").error().text(), "project name is empty");
}

TEST(CreateProjectFolder, numbers_taken_names_from_two_to_ninety_nine) {
    testing::TempDir parent;
    auto const first = create_project_folder(parent.path(), "Data");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->folder, parent / "Data");
    // A file takes a name as well as a folder does.
    testing::write_text(parent / "Data-2", "");
    auto const third = create_project_folder(parent.path(), "Data");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->folder, parent / "Data-3");
    // Data, Data-2 and Data-3 are taken by now, so this fills every name left up to Data-99. The
    // next call must give up and name the folder first asked for.
    for (int number = 4; number <= 99; ++number)
        fs::create_directories(parent / ("Data-" + std::to_string(number)));
    auto const refused = create_project_folder(parent.path(), "Data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "a folder named \"Data\" already exists");
    EXPECT_FALSE(fs::exists(parent / "Data-100"));
}

// A disk too full for the record leaves no folder behind to hold the name.
TEST(CreateProjectFolder, a_record_that_cannot_be_written_leaves_no_folder) {
    testing::TempDir parent;
    {
        testing::FileSizeLimit const full(8);
        auto const refused = create_project_folder(parent.path(), "Data");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "File too large (os error 27)");
    }
    EXPECT_TRUE(fs::is_empty(parent.path()));
    // Getting "Data" and not "Data-2" shows that the failed attempt gave the name back.
    auto const created = create_project_folder(parent.path(), "Data");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->folder, parent / "Data");
}

// Writes the record of a project imported by copy or in place.
fs::path make_imported(fs::path const& folder, std::string_view id, std::string_view field,
                       fs::path const& source) {
    // The field name decides the kind of project: importedFrom for a copy, sourcePath for a
    // pointer. The values go into the JSON without escaping, so a source path here must hold no
    // quote or backslash.
    WorkspaceEnv::write_record(folder, R"({"id":")" + std::string(id) +
                                           R"(","name":"n","createdAt":1,"version":1,")" +
                                           std::string(field) + R"(":")" + source.string() + R"("})");
    return folder;
}

TEST(DeleteProject, removes_only_the_record_of_a_project_made_here) {
    ProjectsEnv workspace;
    auto const entry = create_project_core(*workspace.env, "Mine");
    ASSERT_TRUE(entry);
    fs::path const folder = workspace.projects() / "Mine";
    testing::write_text(folder / "work.txt", "work");
    // A second file beside the record shows that the .veyra folder is not removed as a whole.
    testing::write_text(folder / ".veyra" / "other.json", "{}");
    EXPECT_TRUE(delete_project_core(*workspace.env, entry->id));
    EXPECT_EQ(testing::read_text(folder / "work.txt"), "work");
    EXPECT_TRUE(fs::exists(folder / ".veyra" / "other.json"));
    EXPECT_FALSE(fs::exists(folder / ".veyra" / "project.json"));
    // The record was what made the folder a project, so without it the same id is no longer found.
    EXPECT_EQ(delete_project_core(*workspace.env, entry->id).error().text(), "project not found");
}

TEST(DeleteProject, removes_an_imported_folder_without_following_links_out_of_it) {
    ProjectsEnv workspace;
    fs::path const source = workspace.dir / "source";
    testing::write_text(source / "data.csv", "1,2");
    fs::path const copy = make_imported(workspace.projects() / "copied", "c1", "importedFrom", source);
    testing::write_text(copy / "data.csv", "1,2");
    // Both links lead to the source. Deleting must remove the links themselves; following either
    // would destroy the user's data, which the last check would show.
    fs::create_directory_symlink(source, copy / "link-to-source");
    fs::create_symlink(source / "data.csv", copy / "link-to-file.csv");
    // A pointer folder is deleted whole as well, but the source named in its record must survive.
    fs::path const pointer = make_imported(workspace.projects() / "pointer", "p1", "sourcePath", source);

    EXPECT_TRUE(delete_project_core(*workspace.env, "c1"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(delete_project_core(*workspace.env, "p1"));
    EXPECT_FALSE(fs::exists(pointer));
    EXPECT_EQ(testing::read_text(source / "data.csv"), "1,2");
}

TEST(DeleteProject, removes_a_linked_project_folder_as_the_link) {
    ProjectsEnv workspace;
    // The real folder lies inside the base folder but outside projects, so the check against
    // leaving the base folder lets it through. Only the link is then removed, and the folder with
    // its data stays.
    fs::path const real =
        make_imported(workspace.default_base() / "real-copy", "r1", "importedFrom", workspace.dir.path());
    testing::write_text(real / "data.csv", "1,2");
    fs::create_directories(workspace.projects());
    fs::create_directory_symlink(real, workspace.projects() / "alias");
    EXPECT_TRUE(delete_project_core(*workspace.env, "r1"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(workspace.projects() / "alias")));
    EXPECT_EQ(testing::read_text(real / "data.csv"), "1,2");
}

TEST(DeleteProject, refuses_a_project_folder_that_leads_out_of_the_base_folder) {
    ProjectsEnv workspace;
    // This target lies beside the base folder, not in it. The link sits among the projects, so
    // only resolving it reveals that it leads outside.
    fs::path const elsewhere =
        make_imported(workspace.dir / "elsewhere", "e1", "importedFrom", workspace.dir.path());
    fs::create_directories(workspace.projects());
    fs::create_directory_symlink(elsewhere, workspace.projects() / "sneaky");
    EXPECT_EQ(delete_project_core(*workspace.env, "e1").error().text(),
              "refusing to delete a project outside the base dir");
    // The refusal must come before anything is removed, the record included.
    EXPECT_TRUE(fs::exists(elsewhere / ".veyra" / "project.json"));
}

// The opener runs on its own, so its record can take a while on a busy machine.
std::string wait_for_text(fs::path const& file) {
    // Waits at most 1500 times 10 ms, or 15 seconds. An empty file counts as not ready, since it
    // may exist before its text is written.
    for (int i = 0; i < 1500 && (!fs::exists(file) || fs::file_size(file) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file) ? testing::read_text(file) : "";
}

TEST(ProjectLifecycleCommands, create_open_and_delete_through_the_dispatcher) {
    testing::CommandHarness harness;
    auto const log = harness.root() / "opened.txt";
    // The folder of fakes comes first in PATH, so a program there is found before a system one of
    // the same name, and no real window opens.
    testing::EnvOverride path("PATH", std::string(TAMSU_FAKES_DIR) + ":/usr/bin:/bin");
    testing::EnvOverride record("TAMSU_FAKE_OPENER_LOG", log.string());
    fs::path const projects = harness.root() / "Documents" / "Tamsu" / "projects";

    auto const created = harness.call("create_project", {{"name", "Study"}});
    ASSERT_TRUE(created) << created.error().text();
    EXPECT_EQ((*created)["path"], (projects / "Study").string());
    std::string const id = (*created)["id"];

    // The space in the name shows whether the path reaches the opener in one piece.
    fs::path const source = harness.root() / "in-place source";
    fs::create_directories(source);
    make_imported(projects / "pointer", "p1", "sourcePath", source);
    EXPECT_EQ(to_compact_json(*harness.call("open_project_folder", {{"id", "p1"}})), "null");
    // A pointer project opens its source, not the small folder that holds its record.
    EXPECT_EQ(wait_for_text(log), source.string() + "\n");
    EXPECT_EQ(harness.call("open_project_folder", {{"id", "none"}}).error().text(), "project not found");

    EXPECT_EQ(to_compact_json(*harness.call("delete_project", {{"id", id}})), "null");
    EXPECT_EQ(harness.call("delete_project", {{"id", id}}).error().text(), "project not found");
}

} // namespace
} // namespace tamsu
