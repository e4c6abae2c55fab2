#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tamsu::bench {

// The best time of one call over several rounds of at least `round_time` each, in nanoseconds.
inline double nanoseconds_per_call(std::function<void()> const& call,
                                   std::chrono::milliseconds round_time = std::chrono::milliseconds(200)) {
    using clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        long calls = 0;
        auto const start = clock::now();
        auto elapsed = clock::duration::zero();
        do {
            call();
            ++calls;
            elapsed = clock::now() - start;
        } while (elapsed < round_time);
        best = std::min(best, std::chrono::duration<double, std::nano>(elapsed).count() /
                                  static_cast<double>(calls));
    }
    return best;
}

// Prints the candidate's time as a ratio of a reference measured in the same process, so the
// figure means the same on a slow machine and a fast one.
inline void print_ratio(std::string const& name, double candidate_ns, std::string const& reference_name,
                        double reference_ns) {
    std::printf("%-40s %12.1f ns  %8.2fx %s\n", name.c_str(), candidate_ns, candidate_ns / reference_ns,
                reference_name.c_str());
}

// Keeps the compiler from dropping a computation whose result is unused.
template <typename T> inline void keep(T const& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

} // namespace tamsu::bench
