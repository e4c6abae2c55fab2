// A program that takes part in the single-instance hand-over, for tests with real processes:
//   single_instance_probe <folder> [message]
// The first copy prints "first" and then every message it receives, one line each; a later
// copy sends its message and prints "handed over" or "not handed over: " and why.
#include "tamsu/platform/single_instance.h"

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::string const message = argc > 2 ? argv[2] : "";
    auto start =
        tamsu::platform::start_single_instance(argv[1], "org.tamsu.probe", message, [](std::string text) {
            std::printf("message %s\n", text.c_str());
            std::fflush(stdout);
        });
    if (!start) {
        std::fprintf(stderr, "%s\n", start.error().text().c_str());
        return 1;
    }
    if (std::holds_alternative<tamsu::platform::HandedOver>(*start)) {
        std::puts("handed over");
        return 0;
    }
    if (auto const* refused = std::get_if<tamsu::platform::NotHandedOver>(&*start)) {
        std::printf("not handed over: %s\n", refused->reason.c_str());
        return 0;
    }
    std::puts("first");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(5));
}
