/*
 * Runs Result and TRY through a small chain: one helper returns a value or an error, one returns
 * only success or an error, and a third calls both for each character.
 */
#include "core/support/result.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9')
        return Error("not a digit: " + std::string(1, c));
    return c - '0';
}

Result<void> check_positive(int value) {
    if (value <= 0)
        return Error("not positive");
    return {};
}

Result<int> sum_of_positive_digits(std::string_view text) {
    int sum = 0;
    for (char c : text) {
        // On an error TRY returns it from this function at once, so the rest of the text is not
        // looked at.
        int const digit = TRY(parse_digit(c));
        TRY(check_positive(digit));
        sum += digit;
    }
    return sum;
}

TEST(Result, try_passes_values_on_and_the_first_error_up) {
    EXPECT_EQ(sum_of_positive_digits("123").value(), 6);
    EXPECT_EQ(sum_of_positive_digits("1x0").error().text(), "not a digit: x");
    // The zero is refused before the `x` is reached.
    EXPECT_EQ(sum_of_positive_digits("10x").error().text(), "not positive");
}

TEST(Result, error_prefix_reads_what_failed_then_the_cause) {
    EXPECT_EQ(Error("No such file or directory (os error 2)").with_prefix("read failed: ").text(),
              "read failed: No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
}

} // namespace
} // namespace tamsu
