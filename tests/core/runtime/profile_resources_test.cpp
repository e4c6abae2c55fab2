#include "core/runtime/profile_resources.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::HasSubstr;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
namespace fs = std::filesystem;

struct Profile {
    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");

    fs::path resource(fs::path const& relative) const { return dir / "resources" / relative; }
    fs::path skills() const { return profile_config_dir(*env) / "skills"; }

    void ship_skill(std::string const& set, std::string const& name, std::string const& text) const {
        write_text(resource(set) / name / "SKILL.md", text);
    }
    void ship_all_sets() const {
        for (char const* set : {"skills", "skills-office", "skills-agent-browser", "skills-core"})
            ship_skill(set, std::string(set) + "-own", "from " + std::string(set));
    }
};

TEST(ProfileResources, the_profile_configuration_folder_lies_in_the_runtime_xdg_config_home) {
    Profile profile;
    EXPECT_EQ(profile_config_dir(*profile.env), profile.dir / "app/runtime/xdg-config/opencode");
}

TEST(ProfileResources, a_complete_deployment_replaces_shipped_skills_and_removes_stale_ones) {
    Profile profile;
    profile.ship_all_sets();
    profile.ship_skill("skills", "shared", "early copy");
    write_text(profile.resource("skills/shared/early-only.txt"), "only in the early copy");
    profile.ship_skill("skills-core", "shared", "later copy");
    write_text(profile.resource("skills-core/shared/scripts/run.py"), "print(1)\n");
    profile.ship_skill("skills-office", "user", "shipped user skill");
    write_text(profile.resource("skills-office/no-skill/README.md"), "not a skill");
    write_text(profile.resource("skills-office/loose.md"), "a file");

    write_text(profile.skills() / "shared/left-over.txt", "from an older copy");
    write_text(profile.skills() / "stale/SKILL.md", "no longer shipped");
    write_text(profile.skills() / "handmade/notes.txt", "no SKILL.md here");
    write_text(profile.skills() / "user/mine/SKILL.md", "the user's own");

    CaptureStderr();
    deploy_skill_sets(*profile.env);
    EXPECT_EQ(GetCapturedStderr(), "");

    for (char const* set : {"skills", "skills-office", "skills-agent-browser", "skills-core"})
        EXPECT_EQ(read_text(profile.skills() / (std::string(set) + "-own") / "SKILL.md"),
                  "from " + std::string(set));
    EXPECT_EQ(read_text(profile.skills() / "shared/SKILL.md"), "later copy");
    EXPECT_TRUE(fs::exists(profile.skills() / "shared/scripts/run.py"));
    EXPECT_FALSE(fs::exists(profile.skills() / "shared/early-only.txt"))
        << "the later copy replaces the earlier";
    EXPECT_FALSE(fs::exists(profile.skills() / "shared/left-over.txt"))
        << "a deployed skill is replaced whole";
    EXPECT_FALSE(fs::exists(profile.skills() / "stale"));
    EXPECT_TRUE(fs::exists(profile.skills() / "handmade/notes.txt"));
    EXPECT_FALSE(fs::exists(profile.skills() / "no-skill"));
    EXPECT_FALSE(fs::exists(profile.skills() / "loose.md"));
    EXPECT_EQ(read_text(profile.skills() / "user/mine/SKILL.md"), "the user's own");
    EXPECT_FALSE(fs::exists(profile.skills() / "user/SKILL.md"));
}

TEST(ProfileResources, a_missing_skill_set_keeps_stale_skills) {
    Profile profile;
    profile.ship_all_sets();
    fs::remove_all(profile.resource("skills-agent-browser"));
    write_text(profile.skills() / "stale/SKILL.md", "maybe still shipped");

    CaptureStderr();
    deploy_skill_sets(*profile.env);
    EXPECT_EQ(GetCapturedStderr(), "") << "a missing set is not reported";
    EXPECT_TRUE(fs::exists(profile.skills() / "skills-core-own/SKILL.md"));
    EXPECT_TRUE(fs::exists(profile.skills() / "stale/SKILL.md"));
}

TEST(ProfileResources, a_set_that_fails_half_way_is_reported_and_keeps_stale_skills) {
    Profile profile;
    profile.ship_all_sets();
    // A link to a folder inside a skill cannot be copied as a file.
    fs::create_directories(profile.dir / "elsewhere");
    fs::create_directory_symlink(profile.dir / "elsewhere",
                                 profile.resource("skills-office/skills-office-own/linked"));
    write_text(profile.skills() / "stale/SKILL.md", "maybe still shipped");

    CaptureStderr();
    deploy_skill_sets(*profile.env);
    std::string const errors = GetCapturedStderr();

    EXPECT_THAT(errors, ::testing::StartsWith("failed to deploy bundled skills (skills-office): "));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(fs::exists(profile.skills() / "skills-core-own/SKILL.md")) << "the later sets still deploy";
    EXPECT_TRUE(fs::exists(profile.skills() / "stale/SKILL.md"));
}

TEST(ProfileResources, resource_files_are_copied_without_subfolders) {
    struct Case {
        char const* name;
        char const* folder_failure;
    };
    for (auto const& [name, folder_failure] :
         {Case{"tools", "failed to create workbench tools directory: "},
          Case{"computer", "failed to create computer runtime directory: "}}) {
        SCOPED_TRACE(name);
        Profile profile;
        fs::path const target = profile_config_dir(*profile.env) / name;
        write_text(profile.resource(name) / "run.py", "new");
        write_text(profile.resource(name) / "nested/inner.py", "inner");
        write_text(target / "run.py", "old");
        write_text(target / "kept.py", "not shipped any more");

        CaptureStderr();
        deploy_resource_files(*profile.env, name);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(read_text(target / "run.py"), "new");
        EXPECT_EQ(read_text(target / "kept.py"), "not shipped any more");
        EXPECT_FALSE(fs::exists(target / "nested"));

        fs::remove_all(target);
        write_text(target, "a file where the folder belongs");
        CaptureStderr();
        deploy_resource_files(*profile.env, name);
        EXPECT_THAT(GetCapturedStderr(), ::testing::StartsWith(folder_failure));
    }
}

TEST(ProfileResources, a_file_that_cannot_be_copied_is_reported_and_the_rest_still_copied) {
    Profile profile;
    fs::path const target = profile_config_dir(*profile.env) / "tools";
    write_text(profile.resource("tools/blocked.py"), "x");
    write_text(profile.resource("tools/fine.py"), "y");
    fs::create_directories(target / "blocked.py");

    CaptureStderr();
    deploy_resource_files(*profile.env, "tools");
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("failed to deploy workbench tool " +
                                               profile.resource("tools/blocked.py").string() + ": "));
    EXPECT_EQ(read_text(target / "fine.py"), "y");
}

TEST(ProfileResources, only_lower_case_markdown_prompts_are_copied) {
    Profile profile;
    write_text(profile.resource("profile/agent/helper.md"), "helper");
    write_text(profile.resource("profile/agent/notes.txt"), "notes");
    write_text(profile.resource("profile/agent/LOUD.MD"), "loud");
    write_text(profile.resource("profile/agent/sub/inner.md"), "inner");
    write_text(profile.resource("profile/command/review.md"), "review");
    fs::path const profile_dir = profile_config_dir(*profile.env);
    write_text(profile_dir / "agent/user.md", "the user's agent");

    CaptureStderr();
    deploy_profile_prompts(*profile.env);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(read_text(profile_dir / "agent/helper.md"), "helper");
    EXPECT_EQ(read_text(profile_dir / "command/review.md"), "review");
    EXPECT_EQ(read_text(profile_dir / "agent/user.md"), "the user's agent");
    for (char const* absent : {"agent/notes.txt", "agent/LOUD.MD", "agent/sub"})
        EXPECT_FALSE(fs::exists(profile_dir / absent)) << absent;
}

TEST(ProfileResources, a_prompt_folder_that_cannot_be_created_is_reported_and_the_other_deployed) {
    Profile profile;
    write_text(profile.resource("profile/agent/helper.md"), "helper");
    write_text(profile.resource("profile/command/review.md"), "review");
    write_text(profile_config_dir(*profile.env) / "agent", "a file where the folder belongs");

    CaptureStderr();
    deploy_profile_prompts(*profile.env);
    EXPECT_THAT(GetCapturedStderr(), ::testing::StartsWith("failed to create profile agent directory: "));
    EXPECT_EQ(read_text(profile_config_dir(*profile.env) / "command/review.md"), "review");
}

TEST(ProfileResources, a_resource_tree_copy_replaces_files_and_removes_nothing) {
    TempDir dir;
    write_text(dir / "from/a.txt", "new a");
    write_text(dir / "from/deep/er/b.txt", "b");
    write_text(dir / "to/a.txt", "old a, longer than the new one");
    write_text(dir / "to/extra.txt", "extra");

    ASSERT_TRUE(copy_resource_tree(dir / "from", dir / "to"));
    EXPECT_EQ(read_text(dir / "to/a.txt"), "new a");
    EXPECT_EQ(read_text(dir / "to/deep/er/b.txt"), "b");
    EXPECT_EQ(read_text(dir / "to/extra.txt"), "extra");

    auto const missing = copy_resource_tree(dir / "nowhere", dir / "to");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

TEST(ProfileResources, a_large_tree_is_copied_whole_and_a_failure_anywhere_fails_the_copy) {
    // Enough files for the copy to be shared among threads.
    TempDir dir;
    constexpr int folders = 12;
    constexpr int files_per_folder = 100;
    for (int folder = 0; folder < folders; ++folder) {
        for (int file = 0; file < files_per_folder; ++file) {
            std::string const name = "d" + std::to_string(folder) + "/sub/f" + std::to_string(file) + ".js";
            write_text(dir / "from" / name, name);
        }
    }

    ASSERT_TRUE(copy_resource_tree(dir / "from", dir / "to"));
    for (int folder = 0; folder < folders; ++folder) {
        for (int file = 0; file < files_per_folder; ++file) {
            std::string const name = "d" + std::to_string(folder) + "/sub/f" + std::to_string(file) + ".js";
            ASSERT_EQ(read_text(dir / "to" / name), name);
        }
    }

    // A folder where one file near the end belongs: the copy says so, whichever thread met it.
    std::filesystem::create_directories(dir / "blocked/d11/sub/f99.js");
    auto const blocked = copy_resource_tree(dir / "from", dir / "blocked");
    ASSERT_FALSE(blocked);
    EXPECT_THAT(blocked.error().text(), ::testing::HasSubstr("(os error "));
}

} // namespace
} // namespace tamsu
