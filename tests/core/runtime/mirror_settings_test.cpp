/*
 * Tests the download mirrors a user can set: parsing the stored text, checking URLs, writing and
 * reading the setting, and turning it into environment variables for uv. The store is a small file
 * with one line per mirror, made of a key, a space and the URL; a blank mirror gets no line.
 * write_mirror_setting trims and checks both URLs before it writes, and read_mirror_setting and
 * apply_mirror_env later reflect what was stored.
 */
#include "core/runtime/mirror_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;

EnvState env_in(TempDir const& dir) {
    return new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
}

// Answers the value of the first pair with this name. An absent variable gives nullopt and so
// differs from one that is set to an empty text.
std::optional<std::string> variable(std::vector<std::pair<std::string, std::string>> const& pairs,
                                    std::string_view name) {
    for (auto const& [key, value] : pairs)
        if (key == name)
            return value;
    return std::nullopt;
}

TEST(MirrorSettings, lines_of_another_form_are_skipped_and_a_later_key_wins) {
    struct Case {
        std::string_view text;
        MirrorSetting expected;
    };
    // The first text shows that carriage returns, doubled spaces and trailing spaces are
    // tolerated. In the third, each line fails for its own reason: a key in capitals, a tab
    // instead of a space, no URL, an unknown key.
    Case const cases[] = {
        {"pypi https://a.example/simple\r\npython  https://b.example/py \r\n",
         {"https://a.example/simple", "https://b.example/py"}},
        {"pypi https://first.example\npypi https://second.example", {"https://second.example", ""}},
        {"PYPI https://a.example\npypi\thttps://b.example\npython\nmirror https://c.example", {"", ""}},
        {"", {"", ""}},
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(parse_mirrors_text(text), expected) << text;
}

TEST(MirrorSettings, urls_need_an_http_scheme_a_host_and_no_control_characters) {
    struct Case {
        std::string_view url;
        std::optional<std::string_view> error;
    };
    // The scheme is compared with its case, so HTTPS is refused. A line feed must be refused
    // because the store holds one mirror per line: the URL with one inside would add a python line
    // of its own.
    Case const cases[] = {
        {"https://mirror.example/simple/", std::nullopt},
        {"http://10.0.0.5:3141/root/pypi", std::nullopt},
        {"ftp://mirror.example", "mirror URL must start with http:// or https://"},
        {"HTTPS://mirror.example", "mirror URL must start with http:// or https://"},
        {"https://", "mirror URL needs a host"},
        {"http:///simple", "mirror URL needs a host"},
        {"https://mirror.example/simple\npython https://evil.example",
         "mirror URL must not contain control characters"},
        {"https://mirror.example/\x1b[2J", "mirror URL must not contain control characters"},
        {"https://mirror.example/\x7f", "mirror URL must not contain control characters"},
    };
    for (auto const& [url, error] : cases) {
        auto const checked = check_mirror_url(url);
        // An accepted URL yields an empty text here, which equals none of the expected errors and
        // so fails the test.
        if (error)
            EXPECT_EQ(checked ? "" : checked.error().text(), *error) << url;
        else
            EXPECT_TRUE(checked) << url;
    }
}

TEST(MirrorSettings, trimmed_urls_are_stored_and_read_back) {
    TempDir dir;
    auto const env = env_in(dir);
    // Trimming must come before the check, or the tab and the line feed around the second URL
    // would be refused as control characters.
    ASSERT_TRUE(write_mirror_setting(*env, "  https://a.example/simple ", "\thttps://b.example/py\n"));
    EXPECT_EQ(testing::read_text(mirrors_file(env->app_data_dir)),
              "pypi https://a.example/simple\npython https://b.example/py");
    EXPECT_EQ(read_mirror_setting(*env),
              (Json{{"pypi", "https://a.example/simple"}, {"python", "https://b.example/py"}}));

    // Clearing both mirrors leaves an empty file, not a missing one, and reading it gives two
    // empty texts.
    ASSERT_TRUE(write_mirror_setting(*env, "", " "));
    EXPECT_TRUE(std::filesystem::exists(mirrors_file(env->app_data_dir)));
    EXPECT_EQ(testing::read_text(mirrors_file(env->app_data_dir)), "");
    EXPECT_EQ(read_mirror_setting(*env), (Json{{"pypi", ""}, {"python", ""}}));
}

TEST(MirrorSettings, a_bad_url_leaves_the_file_as_it_was) {
    TempDir dir;
    auto const env = env_in(dir);
    ASSERT_TRUE(write_mirror_setting(*env, "https://a.example", ""));
    // The first URL is fine, yet it is not stored either: one bad URL refuses the whole call.
    auto const refused = write_mirror_setting(*env, "https://b.example", "https://");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "mirror URL needs a host");
    EXPECT_EQ(testing::read_text(mirrors_file(env->app_data_dir)), "pypi https://a.example");
}

TEST(MirrorSettings, uv_gets_only_the_mirrors_that_are_set) {
    TempDir dir;
    auto const env = env_in(dir);
    auto const none = apply_mirror_env(*env);
    EXPECT_FALSE(variable(none, "UV_DEFAULT_INDEX"));
    EXPECT_FALSE(variable(none, "UV_PYTHON_INSTALL_MIRROR"));

    ASSERT_TRUE(write_mirror_setting(*env, "https://a.example/simple", ""));
    auto const pypi_only = apply_mirror_env(*env);
    EXPECT_EQ(variable(pypi_only, "UV_DEFAULT_INDEX"), "https://a.example/simple");
    EXPECT_FALSE(variable(pypi_only, "UV_PYTHON_INSTALL_MIRROR"));

    // A write sets both mirrors at once, so the blank first argument clears the pypi mirror stored
    // above.
    ASSERT_TRUE(write_mirror_setting(*env, "", "https://b.example/py"));
    EXPECT_EQ(variable(apply_mirror_env(*env), "UV_PYTHON_INSTALL_MIRROR"), "https://b.example/py");
}

} // namespace
} // namespace tamsu
