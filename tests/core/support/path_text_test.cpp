#include "core/support/path_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(PathText, bytes_that_are_not_utf8_become_replacement_characters) {
    EXPECT_EQ(platform_string_to_text("/home/r\xC3\xA9sum\xC3\xA9"), "/home/r\xC3\xA9sum\xC3\xA9");
    EXPECT_EQ(platform_string_to_text("/tmp/a\xFF"
                                      "b"),
              "/tmp/a\xEF\xBF\xBD"
              "b");
}

} // namespace
} // namespace tamsu
