/*
 * Launches the desktop application as a real process and watches it from outside, by polling a
 * condition or reading the kernel's lock table.
 */
#include "tests/support/desktop_process.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace tamsu::testing {

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is tested before the clock, so even a limit of zero tests it once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool flock_is_held(std::filesystem::path const& file) {
    struct stat info {};
    // A file that does not exist yet counts as not locked, so polling may begin before it is
    // created.
    if (::stat(file.c_str(), &info) != 0)
        return false;
    // A line reads "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": device and inode third last.
    std::string const inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // The colon and space make the inode match whole: ":567 " is not found in "08:01:5678 0".
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

platform::ChildProcess start_desktop_in_virtual_display(std::filesystem::path const& executable,
                                                        platform::Environment environment) {
    // Must precede the move into `options`, or the child would start without it.
    environment.set("ASAN_OPTIONS", "detect_leaks=0");
    platform::ProcessOptions options;
    options.program = TAMSU_VIRTUAL_DISPLAY;
    options.arguments = {executable.string()};
    options.environment = std::move(environment);
    return MUST(platform::spawn_process(options));
}

} // namespace tamsu::testing
