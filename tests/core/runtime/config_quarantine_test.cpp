/*
 * Exercises the step that moves a config file the runtime could not parse out of the way, puts an
 * empty object in its place and leaves a notice for a later reader. quarantine_config_file
 * produces the moved file, the new one, the log line and the notice; take_quarantine_notice then
 * hands the notice out once and removes it. The two meet through the notice file in the app's data
 * folder.
 */
#include "core/runtime/config_quarantine.h"
#include "core/runtime/profile_resources.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

namespace tamsu {
namespace {

using ::testing::HasSubstr;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// Members are initialised in the order they are declared: env needs dir and folder needs env, so
// they must not be reordered. Each instance has its own temporary folder.
struct Profile {
    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    fs::path folder = profile_config_dir(*env);
};

TEST(ConfigQuarantine, files_that_are_blank_unreadable_or_parsable_are_left_alone) {
    struct Case {
        char const* what;
        std::optional<std::string> content;
    };
    // Comments and a trailing comma count as parsable even in opencode.json, so a file annotated
    // by hand is not taken from its owner.
    Case const cases[] = {
        {"missing", std::nullopt},
        {"blank", " \n\t\r\n "},
        {"strict JSON", "{\"model\": \"x\"}"},
        {"comments and a trailing comma", "// mine\n{\n  \"model\": \"x\", /* note */\n}\n"},
    };
    for (auto const& [what, content] : cases) {
        SCOPED_TRACE(what);
        Profile profile;
        fs::create_directories(profile.folder);
        if (content)
            write_text(profile.folder / "opencode.json", *content);

        EXPECT_EQ(quarantine_config_file(*profile.env, profile.folder, "opencode.json"), std::nullopt);
        if (content) {
            EXPECT_EQ(read_text(profile.folder / "opencode.json"), *content);
        }
        EXPECT_FALSE(fs::exists(profile.dir / "app/debug.log"));
        EXPECT_EQ(std::distance(fs::directory_iterator(profile.folder), fs::directory_iterator()),
                  content ? 1 : 0)
            << "nothing moved aside";
        EXPECT_EQ(take_quarantine_notice(*profile.env), std::nullopt);
    }
}

TEST(ConfigQuarantine,
     an_unclosed_brace_or_bytes_that_are_not_utf8_are_moved_aside_rebuilt_and_noticed_once) {
    struct Case {
        char const* name;
        std::string content;
    };
    // The first lacks its closing brace. The second is closed JSON, but its lone byte E9 is not
    // valid UTF-8, so the encoding alone gets it moved.
    Case const cases[] = {
        {"opencode.jsonc", "{\n  \"model\": \"x\"\n"},
        {"opencode.json", "{\"model\": \"caf\xE9\"}\n"},
    };
    for (auto const& [name, content] : cases) {
        SCOPED_TRACE(name);
        Profile profile;
        write_text(profile.folder / name, content);

        auto const moved = quarantine_config_file(*profile.env, profile.folder, name);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->parent_path(), profile.folder);
        EXPECT_TRUE(std::regex_match(moved->filename().string(),
                                     std::regex(std::string(name) + R"(\.broken-[0-9]{13})")))
            << *moved;
        EXPECT_EQ(read_text(*moved), content);
        EXPECT_EQ(read_text(profile.folder / name), "{}\n");
        EXPECT_EQ(read_text(config_quarantine_path(profile.dir / "app")), moved->string());
        EXPECT_THAT(read_text(profile.dir / "app/debug.log"),
                    HasSubstr(" [config] unreadable config moved to " + moved->string() +
                              " and rebuilt \u2014 the runtime would not start on it\n"));

        // This call finds nothing to do, yet the notice left by the first one must survive it, as
        // the next check shows.
        EXPECT_EQ(quarantine_config_file(*profile.env, profile.folder, name), std::nullopt)
            << "the rebuilt file parses";
        EXPECT_EQ(take_quarantine_notice(*profile.env), moved->string());
        EXPECT_EQ(take_quarantine_notice(*profile.env), std::nullopt);
    }
}

TEST(ConfigQuarantine, a_blank_notice_is_none_and_is_deleted) {
    Profile profile;
    fs::path const notice = config_quarantine_path(profile.dir / "app");
    EXPECT_EQ(notice, profile.dir / "app/runtime/config-quarantine.txt");
    write_text(notice, " \n");
    EXPECT_EQ(take_quarantine_notice(*profile.env), std::nullopt);
    EXPECT_FALSE(fs::exists(notice));
}

} // namespace
} // namespace tamsu
