#include "core/runtime/profile_resources.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/path_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tamsu {

namespace {

using std::filesystem::directory_entry;
using std::filesystem::path;

constexpr std::array<std::string_view, 4> skill_sets{"skills", "skills-office", "skills-agent-browser",
                                                     "skills-core"};
constexpr std::string_view user_skills = "user";

void report(std::string const& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

Result<std::vector<directory_entry>> list_folder(path const& folder) {
    std::error_code error;
    std::vector<directory_entry> entries;
    for (std::filesystem::directory_iterator entry(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
        entries.push_back(*entry);
    if (error)
        return file_system_error(error);
    return entries;
}

Result<void> create_folder(path const& folder) {
    TRY(create_folders(folder));
    return {};
}

struct FileCopy {
    path from;
    path to;
};

// Makes the folders of the copy, in order, and lists its files, so that every file's folder is
// there before any file is copied. A link is never walked into, so a link loop cannot recurse: a
// link to a file is copied as that file, and a link to a folder fails the copy.
Result<void> plan_tree_copy(path const& source, path const& target, std::vector<FileCopy>& files) {
    TRY(create_folder(target));
    auto const entries = TRY(list_folder(source));
    for (auto const& entry : entries) {
        path destination = target / entry.path().filename();
        std::error_code error;
        bool const folder = entry.symlink_status(error).type() == std::filesystem::file_type::directory;
        if (error)
            return file_system_error(error);
        if (folder)
            TRY(plan_tree_copy(entry.path(), destination, files));
        else
            files.push_back({entry.path(), std::move(destination)});
    }
    return {};
}

// A shipped dependency tree holds thousands of small files, and the copy of each waits mostly on
// the system's own work for it: a few threads copy side by side. The first failure stops them all.
Result<void> copy_files_side_by_side(std::vector<FileCopy> const& files) {
    constexpr std::size_t files_per_thread = 256;
    constexpr std::size_t most_threads = 4;
    std::size_t const wanted = std::min({files.size() / files_per_thread + 1, most_threads,
                                         std::max<std::size_t>(std::thread::hardware_concurrency(), 1)});
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex failure_lock;
    std::optional<Error> failure;
    auto const copy_until_done = [&] {
        while (!failed.load(std::memory_order_relaxed)) {
            std::size_t const index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= files.size())
                return;
            auto copied = copy_file_over(files[index].from, files[index].to);
            if (!copied) {
                std::lock_guard const guard(failure_lock);
                if (!failure)
                    failure = std::move(copied.error());
                failed = true;
            }
        }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t count = 1; count < wanted; ++count) {
        try {
            helpers.emplace_back(copy_until_done);
        } catch (std::system_error const&) {
            // Fewer threads copy the same files, only later.
            break;
        }
    }
    copy_until_done();
    helpers.clear();
    if (failure)
        return std::move(*failure);
    return {};
}

bool holds_skill(path const& folder) {
    return is_folder(folder) && is_file(folder / "SKILL.md");
}

// The names of the skills that one set deployed, or the error that stopped it.
Result<std::vector<std::string>> deploy_skill_set(path const& source, path const& target) {
    TRY(create_folder(target));
    auto const entries = TRY(list_folder(source));
    std::vector<std::string> names;
    for (auto const& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name == user_skills || !holds_skill(entry.path()))
            continue;
        path const destination = target / name;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
            std::filesystem::remove_all(destination, error);
            if (error)
                return file_system_error(error);
        }
        TRY(copy_resource_tree(entry.path(), destination));
        names.push_back(std::move(name));
    }
    return names;
}

void remove_stale_skills(path const& target, std::set<std::string> const& deployed) {
    auto const entries = list_folder(target);
    if (!entries)
        return;
    for (auto const& entry : *entries) {
        std::string const name = entry.path().filename().string();
        if (name == user_skills || deployed.contains(name) || !holds_skill(entry.path()))
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// How the reports of a resource folder name what failed.
struct ResourceLabels {
    char const* folder;
    char const* file;
};

ResourceLabels resource_labels(std::string_view name) {
    if (name == "tools")
        return {"workbench tools directory", "workbench tool"};
    return {"computer runtime directory", "computer runtime"};
}

// Copies the plain files of `source` into `target` whose name passes `wanted`; a failed copy is
// reported by `report_failure` and the next file is tried.
template <typename Wanted, typename ReportFailure>
void copy_plain_files(path const& source, path const& target, Wanted wanted, ReportFailure report_failure) {
    auto const entries = list_folder(source);
    if (!entries)
        return;
    for (auto const& entry : *entries) {
        if (!is_file(entry.path()) || !wanted(entry.path()))
            continue;
        if (auto copied = copy_file_over(entry.path(), target / entry.path().filename()); !copied)
            report_failure(entry.path(), copied.error());
    }
}

} // namespace

Result<void> copy_resource_tree(path const& source, path const& target) {
    std::vector<FileCopy> files;
    TRY(plan_tree_copy(source, target, files));
    return copy_files_side_by_side(files);
}

void deploy_skill_sets(AppEnv const& env) {
    path const target = profile_config_dir(env) / "skills";
    std::set<std::string> deployed;
    bool complete = true;
    for (std::string_view const set : skill_sets) {
        auto const source = resource_path_if_exists(env, set);
        if (!source || !is_folder(*source)) {
            complete = false;
            continue;
        }
        auto names = deploy_skill_set(*source, target);
        if (!names) {
            report("failed to deploy bundled skills (" + std::string(set) + "): " + names.error().text());
            complete = false;
            continue;
        }
        deployed.insert(names->begin(), names->end());
    }
    // With a set missing or cut short, a skill that is no longer listed may still be shipped.
    if (complete)
        remove_stale_skills(target, deployed);
}

void deploy_resource_files(AppEnv const& env, std::string_view name) {
    auto const source = resource_path_if_exists(env, name);
    if (!source || !is_folder(*source))
        return;
    ResourceLabels const labels = resource_labels(name);
    path const target = profile_config_dir(env) / name;
    if (auto created = create_folder(target); !created) {
        report(std::string("failed to create ") + labels.folder + ": " + created.error().text());
        return;
    }
    copy_plain_files(
        *source, target, [](path const&) { return true; },
        [&](path const& file, Error const& error) {
            report(std::string("failed to deploy ") + labels.file + " " + platform_string_to_text(file) +
                   ": " + error.text());
        });
}

void deploy_profile_prompts(AppEnv const& env) {
    for (std::string_view const name : {"agent", "command"}) {
        auto const source = resource_path_if_exists(env, path("profile") / name);
        if (!source || !is_folder(*source))
            continue;
        path const target = profile_config_dir(env) / name;
        if (auto created = create_folder(target); !created) {
            report("failed to create profile " + std::string(name) + " directory: " + created.error().text());
            continue;
        }
        copy_plain_files(
            *source, target, [](path const& file) { return file.extension() == ".md"; },
            [&](path const& file, Error const& error) {
                report("failed to deploy profile " + std::string(name) + " " + platform_string_to_text(file) +
                       ": " + error.text());
            });
    }
}

} // namespace tamsu
