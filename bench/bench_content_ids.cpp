// How the content identifiers compare with the standard library's string hash on the same text.
#include "bench/harness.h"
#include "core/support/hashing.h"

#include <string>
#include <string_view>

int main() {
    using namespace tamsu;
    // From 64 bytes to 4 MiB, so that the fixed cost of a call shows at the small end and the cost
    // per byte at the large one.
    for (std::size_t const size : {64UL, 64UL * 1024, 4UL * 1024 * 1024}) {
        std::string const text(size, 'x');
        // Measured once per size and used as the reference for both ratios below, on the same
        // text.
        double const reference =
            bench::nanoseconds_per_call([&] { bench::keep(std::hash<std::string_view>{}(text)); });
        double const siphash = bench::nanoseconds_per_call([&] { bench::keep(stable_text_id(text)); });
        double const sha = bench::nanoseconds_per_call([&] { bench::keep(sha256_file_hash(text)); });
        std::string const suffix = " (" + std::to_string(size) + " bytes)";
        bench::print_ratio("stable_text_id" + suffix, siphash, "std::hash", reference);
        bench::print_ratio("sha256_file_hash" + suffix, sha, "std::hash", reference);
    }
}
