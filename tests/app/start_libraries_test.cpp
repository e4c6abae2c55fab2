#include "tamsu/platform/process.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

// The loader binds every library the executable needs before main runs; those the first screen
// does not use are opened by the call that first needs them instead.
TEST(StartLibraries, the_executable_loads_no_http_proxy_or_signature_library_before_it_runs) {
    platform::ProcessOptions options;
    options.program = "ldd";
    options.arguments = {TAMSU_EXECUTABLE};
    auto const listed = platform::run_captured(options);
    ASSERT_TRUE(listed.has_value()) << listed.error().text();
    ASSERT_NE(listed->stdout_text.find("libc.so.6"), std::string::npos) << listed->stdout_text;
    for (char const* library : {"libcurl.so", "libssl.so", "libproxy.so", "libsodium.so"})
        EXPECT_EQ(listed->stdout_text.find(library), std::string::npos) << library << " in\n"
                                                                        << listed->stdout_text;
}

} // namespace
} // namespace tamsu
