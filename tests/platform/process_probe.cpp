// A program that starts a child the way the application does, for tests that end it:
//   process_probe ends-with-application|outlives-application
// Starts "/bin/sleep 300" from a thread that ends at once, prints the child's pid, and waits to
// be killed.
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    using tamsu::platform::ChildLifetime;
    tamsu::platform::ProcessOptions options;
    options.program = "/bin/sleep";
    options.arguments = {"300"};
    options.lifetime = std::string_view(argv[1]) == "outlives-application"
                           ? ChildLifetime::OutlivesApplication
                           : ChildLifetime::EndsWithApplication;
    // Kept unwaited: only the system can end it when we are killed.
    static std::optional<tamsu::platform::ChildProcess> child;
    std::thread([&] {
        if (auto started = tamsu::platform::spawn_process(options))
            child = std::move(*started);
    }).join();
    if (!child)
        return 1;
    std::printf("%d\n", child->pid());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(5));
}
