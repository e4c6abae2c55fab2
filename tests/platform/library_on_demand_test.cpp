#include "platform/on_demand/library_on_demand.h"

#include <gtest/gtest.h>

namespace tamsu::platform {
namespace {

TEST(LibraryOnDemand, finds_a_name_only_where_the_library_and_the_name_are) {
    struct Case {
        char const* library;
        char const* name;
        bool found;
    };
    for (auto const& [library, name, found] :
         {Case{"libc.so.6", "getpid", true}, Case{"libc.so.6", "tamsu_no_such_function", false},
          Case{"libtamsu-no-such-library.so.0", "getpid", false}}) {
        LibraryOnDemand opened(library);
        EXPECT_EQ(opened.symbol(name) != nullptr, found) << library << " " << name;
        // Asked again, the library is not opened anew and the answer stays.
        EXPECT_EQ(opened.symbol(name) != nullptr, found) << library << " " << name;
    }
}

} // namespace
} // namespace tamsu::platform
