#include "core/support/path_text.h"
#include "core/support/utf8.h"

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

TEST(PathText, every_name_escapes_to_utf8_that_gives_its_bytes_back_and_utf8_names_stay_as_they_are) {
    struct Case {
        std::string bytes;
        std::string text; // empty: the same as the bytes
    };
    Case const cases[] = {
        {"plain.csv", ""},
        {"r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x88.csv", ""},
        {"r\xE9sum\xE9.csv", "r\xEF\x9F\xA9sum\xEF\x9F\xA9.csv"},
        {"\xFF\x80", "\xEF\x9F\xBF\xEF\x9E\x80"},
        // Cut characters and surrogates are no UTF-8 either.
        {"a\xC3", "a\xEF\x9F\x83"},
        {"\xED\xA0\x80", "\xEF\x9F\xAD\xEF\x9E\xA0\xEF\x9E\x80"},
        // The escape's own characters in a name are escaped byte by byte.
        {"\xEF\x9F\xA9", "\xEF\x9F\xAF\xEF\x9E\x9F\xEF\x9E\xA9"},
        // Their neighbours in the private use area are left alone.
        {"\xEF\x9D\xBF\xEF\xA0\x80", ""},
    };
    for (Case const& test : cases) {
        std::string const text = escaped_name_text(test.bytes);
        EXPECT_EQ(text, test.text.empty() ? test.bytes : test.text) << test.bytes;
        EXPECT_TRUE(is_valid_utf8(text)) << test.bytes;
        EXPECT_EQ(name_bytes_of_text(text), test.bytes) << test.bytes;
    }
}

} // namespace
} // namespace tamsu
