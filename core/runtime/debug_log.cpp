#include "core/runtime/debug_log.h"

#include "core/support/clock.h"
#include "core/support/files.h"
#include "core/support/unique_fd.h"

#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace tamsu {

namespace {

constexpr off_t size_bound = 4 * 1024 * 1024;
constexpr std::size_t kept_after_cut = 2 * 1024 * 1024;

// Serialises the cut and the appends: an entry appended between the cut's read and its
// rewrite would otherwise be lost.
std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

void cut_when_too_large(std::filesystem::path const& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || info.st_size <= size_bound)
        return;
    auto content = read_file(file);
    if (!content)
        return;
    UniqueFd out(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!out)
        return;
    std::string_view const kept = std::string_view(*content).substr(content->size() - kept_after_cut);
    (void)write_all(out.get(), kept);
}

} // namespace

void append_runtime_log(AppEnv const& env, std::string_view message) {
    append_runtime_log(env.app_data_dir, message);
}

void append_runtime_log(std::filesystem::path const& app_data_dir, std::string_view message) {
    (void)create_folders(app_data_dir);
    std::filesystem::path const file = app_data_dir / "debug.log";

    std::string const entry = std::to_string(epoch_milliseconds()) + " " + std::string(message) + "\n";
    std::lock_guard const lock(log_mutex());
    cut_when_too_large(file);
    // The agent's output can hold whatever it read or was told, so only the owner may read it,
    // also when an older file was open to others.
    UniqueFd out(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!out)
        return;
    struct stat info {};
    if (::fstat(out.get(), &info) == 0 && (info.st_mode & 0077) != 0)
        (void)::fchmod(out.get(), info.st_mode & 0700);
    (void)write_all(out.get(), entry);
}

} // namespace tamsu
