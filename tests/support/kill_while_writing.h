#pragma once

#include "core/support/files.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tamsu::testing {

// Runs `rewrite` over and over in a child process (given true and false in turns, for the first
// and the second content), kills the child with SIGKILL after a random wait, `kills` times, and
// expects `file` after every kill to hold the first or the second content whole: a crash or a
// power cut at that moment would leave the same.
inline void expect_whole_after_kills(std::filesystem::path const& file,
                                     std::function<void(bool)> const& rewrite, std::string const& first,
                                     std::string const& second, int kills = 200) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> wait_us(200, 3000);
    int torn = 0;
    std::string first_torn;
    for (int round = 0; round < kills; ++round) {
        pid_t const child = ::fork();
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) {
            for (bool write_first = false;; write_first = !write_first)
                rewrite(write_first);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string const content = read_file(file).value_or("(no file)");
        if (content != first && content != second && torn++ == 0)
            first_torn = content;
    }
    EXPECT_EQ(torn, 0) << "of " << kills << " kills; the first left \"" << first_torn << "\"";
}

} // namespace tamsu::testing
