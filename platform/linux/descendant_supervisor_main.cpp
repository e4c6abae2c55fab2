// The program the descendant supervisor runs as, started by start_descendant_supervisor:
//   tamsu-children WATCHED_PID PIPE_FD
#include "tamsu/platform/process_tree.h"

#include <charconv>
#include <string_view>

namespace {

template <typename Number> bool read_number(std::string_view text, Number& number) {
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number > 0;
}

} // namespace

int main(int argc, char** argv) {
    pid_t watched = 0;
    int from_watched = 0;
    if (argc != 3 || !read_number(argv[1], watched) || !read_number(argv[2], from_watched))
        return 2;
    tamsu::platform::run_descendant_supervisor(watched, from_watched);
}
