/*
 * Checks how the device record is kept as a JSON file in the runtime folder, and how the service
 * address is taken from TAMSU_BASE_URL. Saving, reading and deleting work on the same file, which
 * the tests also read or write directly to check each function apart from the others.
 */
#include "core/account/tamsu_device.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::EnvOverride;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(TamsuDevice, record_is_saved_pretty_for_the_owner_alone_and_read_back) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0");
    Device const device{"tok", "lab-1", "Lab"};
    ASSERT_TRUE(save_tamsu_device(*env, device));
    auto const path = dir / "runtime/tamsu-device.json";
    EXPECT_EQ(read_text(path),
              "{\n  \"access_token\": \"tok\",\n  \"lab_id\": \"lab-1\",\n  \"lab_name\": \"Lab\"\n}");
    // The mode is read from the file itself: the token in it must be open to the owner and closed
    // to group and others.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(read_tamsu_device(*env), device);

    ASSERT_TRUE(delete_tamsu_device(*env));
    EXPECT_EQ(read_tamsu_device(*env), std::nullopt);
    // Deleting again succeeds, so a missing file counts as already deleted.
    EXPECT_TRUE(delete_tamsu_device(*env));
}

TEST(TamsuDevice, only_a_valid_record_with_a_token_reads) {
    struct Case {
        char const* text;
        std::optional<Device> device;
    } const cases[] = {
        {R"({"access_token": "t"})", Device{"t", "", ""}},
        {R"({"access_token": "t", "extra": 1, "lab_name": "L"})", Device{"t", "", "L"}},
        {R"({"access_token": ""})", std::nullopt},
        {R"({"lab_id": "x"})", std::nullopt},
        {R"({"access_token": "t", "lab_id": 5})", std::nullopt},
        {R"({"access_token": "t", "access_token": "u"})", std::nullopt},
        {R"("t")", std::nullopt},
        {"7", std::nullopt},
        {"not json", std::nullopt},
    };
    // One flaw voids the whole record: a lab_id of 5 or a repeated access_token gives no device,
    // while an unknown key is ignored and a missing lab name reads as empty.
    for (auto const& test : cases) {
        TempDir dir;
        auto const env = new_app_env(dir.path(), {}, std::nullopt, "0");
        write_text(dir / "runtime/tamsu-device.json", test.text);
        EXPECT_EQ(read_tamsu_device(*env), test.device) << test.text;
    }
}

TEST(TamsuDevice, base_url_is_cleaned_or_the_built_in_one) {
    struct Case {
        std::optional<std::string> value;
        char const* url;
    } const cases[] = {
        {"  http://h:1/x/// \n", "http://h:1/x"}, {"/", "https://tamsu.invalid"},
        {"   ", "https://tamsu.invalid"},         {"", "https://tamsu.invalid"},
        {std::nullopt, "https://tamsu.invalid"},
    };
    // Blanks and trailing slashes do not count as content, so "/" shrinks to nothing and selects
    // the built-in address just as an unset variable does.
    for (auto const& test : cases) {
        EnvOverride const base("TAMSU_BASE_URL", test.value);
        EXPECT_EQ(tamsu_base_url(), test.url) << test.value.value_or("(unset)");
    }
}

} // namespace
} // namespace tamsu
