#include "core/json_rpc/json_rpc_messages.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(SameJsonValue, tells_ids_apart_by_json_type_and_value) {
    struct Case {
        char const* left;
        char const* right;
        bool same;
    };
    Case const cases[] = {
        {"1", "1", true},
        {"1", "1.0", false},
        {"1", "\"1\"", false},
        {"1.0", "1.0", true},
        {"-3", "-3", true},
        {"-3", "3", false},
        {"18446744073709551615", "-1", false},
        {"null", "null", true},
        {"null", "false", false},
        {"\"a\"", "\"a\"", true},
        {R"({"a":1,"b":[1]})", R"({"b":[1],"a":1})", true},
        {R"({"a":1})", R"({"a":1.0})", false},
        {"[1,2]", "[2,1]", false},
    };
    for (Case const& c : cases) {
        Json const left = Json::parse(c.left);
        Json const right = Json::parse(c.right);
        EXPECT_EQ(same_json_value(left, right), c.same) << c.left << " vs " << c.right;
        EXPECT_EQ(same_json_value(right, left), c.same) << c.right << " vs " << c.left;
    }
    // Ids built in code are signed while parsed ones are unsigned: still the same integer.
    EXPECT_TRUE(same_json_value(Json(std::int64_t{7}), Json::parse("7")));
}

TEST(JsonRpcMessages, a_request_has_a_method_and_an_id_of_any_value) {
    EXPECT_TRUE(is_json_rpc_request(Json::parse(R"({"method":5,"id":null})")));
    EXPECT_FALSE(is_json_rpc_request(Json::parse(R"({"method":"x"})")));
    EXPECT_FALSE(is_json_rpc_request(Json::parse(R"([{"method":"x","id":1}])")));
    EXPECT_EQ(message_method(Json::parse(R"({"method":5})")), std::nullopt);
    EXPECT_EQ(message_method(Json::parse(R"({"method":"ping"})")), "ping");
}

} // namespace
} // namespace tamsu
