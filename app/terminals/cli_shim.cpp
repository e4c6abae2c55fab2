/*
 * Installs a small shell script in a folder under the home directory that passes its arguments on
 * to the real executable, and sees to it that PATH reaches that folder. current_shim_places
 * gathers the executable, the home and PATH once, and the other functions work from that value.
 * Status and installation choose the folder by the same rule and answer with the same JSON. A
 * marker text in the script and in the profile block is how a later run recognises what an earlier
 * one wrote.
 */
#include "app/terminals/cli_shim.h"

#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/sh_quoting.h"
#include "core/support/utf8.h"
#include "tamsu/platform/program_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tamsu {

namespace {

namespace fs = std::filesystem;

// With another text here, wrappers and profile blocks written earlier would no longer be
// recognised: the wrapper would be refused as foreign and the block added again.
constexpr std::string_view marker = "Veyra Desktop CLI wrapper";
constexpr std::string_view shim_name = "vyd";

// The script checks for the executable at each call and deletes itself once that is gone, ending
// with 127, the shell's code for a command not found. `exec` replaces the shell, so the caller
// gets the program's own exit status.
std::string shim_text(std::string const& exe) {
    std::string const quoted = sh_quoted(exe);
    return "#!/bin/sh\n"
           "# " +
           std::string(marker) +
           ". A wrapper, not a symlink: vyd finds its sidecars\n"
           "# and bundled resources next to the real executable.\n"
           "if [ ! -e " +
           quoted +
           " ]; then\n"
           "  echo 'Tamsu is no longer installed; removing this leftover vyd command.' >&2\n"
           "  rm -f -- \"$0\"\n"
           "  exit 127\n"
           "fi\n"
           "exec " +
           quoted + " \"$@\"\n";
}

// The colons around $PATH let the first and last entries match like those in the middle: /a:/b
// becomes :/a:/b:, which contains :/b:. A shell that reads the block twice therefore adds the
// folder once. The leading newline keeps the block apart from a last line without one.
std::string profile_block(fs::path const& folder) {
    std::string const quoted = sh_quoted(folder.string());
    return "\n# >>> " + std::string(marker) + " >>>\n" + "case \":$PATH:\" in *:" + quoted +
           ":*) ;; *) PATH=" + quoted + ":\"$PATH\"; export PATH ;; esac\n" + "# <<< " + std::string(marker) +
           " <<<\n";
}

std::optional<std::string> read_text(fs::path const& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad() || !is_valid_utf8(text.str()))
        return std::nullopt;
    return text.str();
}

// A folder as PATH compares it: repeated and trailing separators do not count.
std::string comparable_folder(std::string_view text) {
    // Turns /home//me/bin/ into /home/me/bin, while a lone / stays. The comparison is by text, so
    // symbolic links are not resolved.
    std::string folder = fs::path(text).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool on_path(fs::path const& folder, std::optional<std::string> const& path_value) {
    if (!path_value)
        return false;
    std::string const wanted = comparable_folder(folder.string());
    std::stringstream entries(*path_value);
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        if (!entry.empty() && comparable_folder(entry) == wanted)
            return true;
    }
    return false;
}

bool writable_folder(fs::path const& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    // Creates a real file instead of judging by permission bits, which say nothing of a read-only
    // mount. The process number keeps two running instances from sharing a probe.
    fs::path const probe = folder / (".vyd-write-probe-" + std::to_string(::getpid()));
    {
        std::ofstream file(probe);
        if (!file)
            return false;
    }
    fs::remove(probe, error);
    return true;
}

fs::path choose_shim_dir(ShimPlaces const& places) {
    fs::path const candidates[] = {places.home / ".local/bin", places.home / "bin"};
    for (fs::path const& candidate : candidates) {
        if (on_path(candidate, places.path_value) && writable_folder(candidate))
            return candidate;
    }
    // Neither folder is both on PATH and writable, so the first is used even if it does not exist
    // yet; install_shim creates it.
    return candidates[0];
}

fs::path profile_path(ShimPlaces const& places) {
    return places.home / ".profile";
}

bool profile_has_block(ShimPlaces const& places) {
    auto const text = read_text(profile_path(places));
    return text && text->find("# >>> " + std::string(marker) + " >>>") != std::string::npos;
}

std::string route_of(ShimPlaces const& places, fs::path const& folder) {
    if (on_path(folder, places.path_value))
        return "already-on-path";
    if (profile_has_block(places))
        return "shell-profile";
    return "unreachable";
}

Json build_shim_status(ShimPlaces const& places, fs::path const& shim, std::string const& route) {
    auto const text = read_text(shim);
    bool const ours = text && text->find(marker) != std::string::npos;
    std::optional<std::string> const binary =
        places.binary ? std::optional<std::string>(platform_string_to_text(*places.binary)) : std::nullopt;
    // A wrapper that carries the marker but names another executable, as after a move, is ours yet
    // not installed; install_shim rewrites it.
    bool const installed = ours && binary && text->find(sh_quoted(*binary)) != std::string::npos;
    Json status = Json::object();
    status["binary"] = binary ? Json(*binary) : Json(nullptr);
    status["shim"] = platform_string_to_text(shim);
    status["installed"] = installed;
    status["occupied"] = text && !ours;
    status["route"] = route;
    status["profile"] =
        route == "shell-profile" ? Json(platform_string_to_text(profile_path(places))) : Json(nullptr);
    status["pathHint"] =
        route == "unreachable"
            ? Json("export PATH=\"" + platform_string_to_text(shim.parent_path()) + ":$PATH\"")
            : Json(nullptr);
    return status;
}

} // namespace

Result<ShimPlaces> current_shim_places() {
    char const* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return Error("no home directory");
    char const* path_value = std::getenv("PATH");
    std::optional<fs::path> binary = platform::find_sibling_exe(shim_name);
    std::error_code error;
    if (binary && !fs::is_regular_file(*binary, error))
        binary.reset();
    return ShimPlaces{binary, home, path_value ? std::optional<std::string>(path_value) : std::nullopt};
}

Result<Json> shim_status(ShimPlaces const& places) {
    fs::path const folder = choose_shim_dir(places);
    return build_shim_status(places, folder / shim_name, route_of(places, folder));
}

Result<Json> install_shim(ShimPlaces const& places) {
    if (!places.binary)
        return Error("this build does not carry the vyd command");
    fs::path const folder = choose_shim_dir(places);
    fs::path const shim = folder / shim_name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as existing and is not
    // overwritten.
    bool const exists = fs::exists(fs::symlink_status(shim, error));
    auto const existing = read_text(shim);
    if (exists && !(existing && existing->find(marker) != std::string::npos))
        return Error(platform_string_to_text(shim) + " already exists and is not ours");
    TRY(create_folders(folder));
    std::string const text = shim_text(platform_string_to_text(*places.binary));
    // A missing file differs from any text and is written; an unchanged wrapper is left alone.
    if (existing != text)
        TRY(write_file_atomic(shim, text));
    // Mode 0755, set even when the text was unchanged, so that a lost execute bit comes back.
    fs::permissions(shim,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    if (error)
        return Error(error.message());
    std::string route = route_of(places, folder);
    if (route == "unreachable") {
        std::ofstream profile(profile_path(places), std::ios::app | std::ios::binary);
        profile << profile_block(folder);
        // Flushed before the stream is tested, so that a failed write shows in its state. A
        // failure here does not undo the wrapper; the route stays unreachable and the status
        // carries the PATH hint.
        profile.flush();
        if (profile)
            route = "shell-profile";
        else
            std::fprintf(stderr, "could not extend the PATH in %s\n", profile_path(places).c_str());
    }
    return build_shim_status(places, shim, route);
}

void spawn_cli_shim_installer() {
    // The environment is read on the starting thread: a reader on another thread races whoever
    // changes it (the tests do).
    std::thread([places = current_shim_places()] {
        if (!places) {
            std::fprintf(stderr, "could not install the vyd command: %s\n", places.error().text().c_str());
            return;
        }
        auto const installed = install_shim(*places);
        if (!installed) {
            // Tied to the wording of install_shim's first error: a build without the command is no
            // problem to report, so it stays silent.
            if (!installed.error().text().starts_with("this build"))
                std::fprintf(stderr, "could not install the vyd command: %s\n",
                             installed.error().text().c_str());
            return;
        }
        if ((*installed)["route"] == "unreachable")
            std::fprintf(stderr, "vyd installed at %s but not on PATH\n",
                         (*installed)["shim"].get<std::string>().c_str());
    }).detach();
}

} // namespace tamsu
