/*
 * Runs the built application without a display and checks that it ends with a readable error.
 */
#include "tamsu/platform/process.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(DesktopStart, without_a_display_it_fails_with_exit_code_101) {
    platform::ProcessOptions options;
    options.program = TAMSU_EXECUTABLE;
    options.environment = platform::Environment::current();
    // Both variables must go, since either X11 or Wayland alone could give the child a display.
    options.environment->unset("DISPLAY");
    options.environment->unset("WAYLAND_DISPLAY");
    auto output = platform::run_captured(options);
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->status.code, 101);
    EXPECT_NE(output->stderr_text.find("error while building Tamsu: cannot open the display\n"),
              std::string::npos)
        << output->stderr_text;
}

} // namespace
} // namespace tamsu
