// Writes the front end's command argument types from the command table. Usage:
//   command_types OUTPUT           writes OUTPUT when it differs
//   command_types --check OUTPUT   the same, and fails when OUTPUT was stale

#include "app/commands/command_spec.h"
#include "core/support/files.h"
#include "tools/command_types/command_types.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace tamsu {

namespace {

enum class Staleness { Allowed, Fails };

int run(std::filesystem::path const& output, Staleness staleness) {
    std::string const text = render_command_types(command_table());
    // An unchanged file keeps its time, so the front end's tools see nothing new.
    if (auto const existing = read_file(output); existing && *existing == text)
        return 0;
    if (auto written = write_file_atomic(output, text); !written) {
        std::fprintf(stderr, "command_types: %s: %s\n", output.c_str(), written.error().text().c_str());
        return 1;
    }
    if (staleness == Staleness::Allowed)
        return 0;
    std::fprintf(stderr,
                 "command_types: %s did not match the command table and has been rewritten; run "
                 "`npm run check` in frontend/ and commit it\n",
                 output.c_str());
    return 1;
}

} // namespace

} // namespace tamsu

int main(int argc, char** argv) {
    if (argc == 2)
        return tamsu::run(argv[1], tamsu::Staleness::Allowed);
    if (argc == 3 && std::string_view(argv[1]) == "--check")
        return tamsu::run(argv[2], tamsu::Staleness::Fails);
    std::fprintf(stderr, "usage: command_types [--check] OUTPUT\n");
    return 2;
}
