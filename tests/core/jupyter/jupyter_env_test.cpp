#include "core/jupyter/jupyter_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;

TEST(JupyterEnv, programs_lie_in_the_environment_whether_or_not_they_exist) {
    auto const env = new_app_env("/data/app", "/resources", std::nullopt, "1.0.0");
    EXPECT_EQ(jupyter_env_dir(*env), "/data/app/runtime/jupyter-env");
    EXPECT_EQ(jupyter_env_tool(*env, "python"), "/data/app/runtime/jupyter-env/bin/python");
}

TEST(JupyterEnv, server_meta_is_read_from_an_object_or_a_pair_and_nothing_else) {
    ServerMeta const meta{8888, "abc"};
    struct Case {
        char const* text;
        std::optional<ServerMeta> expected;
    };
    Case const cases[] = {
        {R"({"port":8888,"token":"abc"})", meta},
        {" \n{\"token\": \"abc\", \"port\": 8888, \"extra\": [1]}\r\n", meta},
        {R"([8888, "abc"])", meta},
        {"", std::nullopt},
        {R"({"port":70000,"token":"abc"})", std::nullopt},
        {R"({"port":-1,"token":"abc"})", std::nullopt},
        {R"({"port":8888.0,"token":"abc"})", std::nullopt},
        {R"({"port":8888})", std::nullopt},
        {R"({"port":8888,"token":7})", std::nullopt},
        {R"({"port":8888,"port":8889,"token":"abc"})", std::nullopt},
        {R"({"port":8888,"token":"abc"} x)", std::nullopt},
        {R"([8888, "abc", 1])", std::nullopt},
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(parse_server_meta(text), expected) << text;
}

TEST(JupyterEnv, server_meta_is_written_compactly_and_read_back) {
    EXPECT_EQ(server_meta_json({8888, "0123abcd"}), R"({"port":8888,"token":"0123abcd"})");

    TempDir dir;
    auto const env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    EXPECT_EQ(read_server_meta(*env), std::nullopt);
    testing::write_text(jupyter_env_dir(*env) / "server.json", server_meta_json({1, "t"}));
    EXPECT_EQ(read_server_meta(*env), (ServerMeta{1, "t"}));
}

} // namespace
} // namespace tamsu
