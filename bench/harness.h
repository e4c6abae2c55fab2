#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

// The median time of one call of the candidate and of the reference, taken in alternation (the
// order flipping every round) so that a change in the machine's load weighs on both alike. Each
// round may get ready outside the clock through `prepare`, given the round's number.
struct PairedMedians {
    double candidate_ns = 0;
    double reference_ns = 0;
};

inline double median_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::size_t const middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

inline PairedMedians interleaved_medians(
    int rounds, std::function<void(int)> const& candidate, std::function<void(int)> const& reference,
    std::function<void(int)> const& prepare = [](int) {}) {
    using clock = std::chrono::steady_clock;
    auto const timed = [&](std::function<void(int)> const& call, int round) {
        auto const start = clock::now();
        call(round);
        return std::chrono::duration<double, std::nano>(clock::now() - start).count();
    };
    std::vector<double> candidate_times;
    std::vector<double> reference_times;
    for (int round = 0; round < rounds; ++round) {
        prepare(round);
        if (round % 2 == 0) {
            candidate_times.push_back(timed(candidate, round));
            reference_times.push_back(timed(reference, round));
        } else {
            reference_times.push_back(timed(reference, round));
            candidate_times.push_back(timed(candidate, round));
        }
    }
    return {median_of(std::move(candidate_times)), median_of(std::move(reference_times))};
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
