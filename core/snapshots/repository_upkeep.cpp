#include "core/snapshots/repository_upkeep.h"

#include <string_view>
#include <system_error>

namespace tamsu {

namespace {

namespace fs = std::filesystem;

bool left_over(fs::directory_entry const& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || error)
        return false;
    auto const written = entry.last_write_time(error);
    return !error && fs::file_time_type::clock::now() - written >= git_leftover_age;
}

void remove_left_over(fs::directory_entry const& entry) {
    std::error_code ignored;
    if (left_over(entry))
        fs::remove(entry.path(), ignored);
}

// The entries of one folder whose names satisfy `wanted`; a folder that cannot be listed has none.
template <typename Wanted> void sweep_folder(fs::path const& folder, Wanted wanted) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        if (wanted(entry.path().filename().native()))
            remove_left_over(entry);
    }
}

bool is_two_hex_digits(std::string_view name) {
    return name.size() == 2 && name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

Result<void> pack_repository(WorkspaceGit const& git) {
    return run_git(git, {"-c", "gc.autoDetach=false", "gc", "--auto", "--quiet"});
}

void sweep_git_leftovers(fs::path const& git_folder) {
    auto const objects = git_folder / "objects";
    auto const temporary = [](std::string_view name) { return name.starts_with("tmp_"); };
    sweep_folder(objects, temporary);
    sweep_folder(objects / "pack", temporary);
    std::error_code error;
    fs::directory_iterator fanout(objects, error);
    if (!error) {
        for (auto const& entry : fanout) {
            if (is_two_hex_digits(entry.path().filename().native()))
                sweep_folder(entry.path(), temporary);
        }
    }
    auto const lock = [](std::string_view name) { return name.ends_with(".lock"); };
    sweep_folder(git_folder / "refs" / "veyra" / "snapshots", lock);
    sweep_folder(git_folder / "logs" / "refs" / "veyra" / "snapshots", lock);
    sweep_folder(objects / "info", lock);
    sweep_folder(objects / "info" / "commit-graphs", lock);
    auto const packed_refs_lock = [](std::string_view name) { return name == "packed-refs.lock"; };
    sweep_folder(git_folder, packed_refs_lock);
}

} // namespace tamsu
