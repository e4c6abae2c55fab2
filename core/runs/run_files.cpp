/*
 * Works out which files a run involved: its script from the command's words, its outputs from a
 * walk over modification times, its inputs from words in the command and script that name existing
 * files. The input search takes the script and the outputs as arguments, so those two are found
 * first. Every file found is named relative to the workspace by run_relative_path and given its
 * size and, where possible, a hash by hash_run_file. What cannot be read is passed over or left
 * without a hash, not reported as an error.
 */
#include "core/runs/run_files.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/support/utf8.h"
#include "core/workspace/user_files.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

bool is_skipped_file_name(std::string_view name) {
    return name == ".DS_Store" || (name.size() >= 4 && (name.ends_with(".pyc") || name.ends_with(".pyo")));
}

// Takes a copy because it lowers the letters in place, ASCII only, so "R" and "Rmd" match "r" and
// "rmd".
bool is_script_extension(std::string extension) {
    for (char& character : extension) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    for (char const* known : {"r", "py", "jl", "sh", "rmd", "qmd", "ipynb"}) {
        if (extension == known)
            return true;
    }
    return false;
}

// The code point that starts at `at` in valid UTF-8, and its length.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    auto const lead = static_cast<unsigned char>(text[at]);
    // Cut to what is left of the text, so a sequence broken off at the end is not read past it.
    std::size_t const length = std::min(utf8_sequence_length(lead), text.size() - at);
    if (length <= 1)
        return {lead, 1};
    // The shift leaves the lead byte's payload bits. For "é" (C3 A9) the length is 2 and the mask
    // 0x1F, giving 3; then 3 << 6 | 0x29 is 0xE9.
    char32_t point = lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index)
        point = (point << 6) | (static_cast<unsigned char>(text[at + index]) & 0x3F);
    return {point, length};
}

// Cuts at each code point the predicate accepts. With `keep_empty`, "a,,b" cut at commas gives
// "a", "" and "b"; without it, "a" and "b". The pieces are views into `text`, which must stay
// alive and unchanged while they are used.
template <typename IsSeparator>
std::vector<std::string_view> split_text(std::string_view text, IsSeparator is_separator, bool keep_empty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        auto const [point, length] = code_point_at(text, at);
        if (is_separator(point)) {
            if (keep_empty || at > start)
                pieces.push_back(text.substr(start, at - start));
            start = at + length;
        }
        at += length;
    }
    if (keep_empty || text.size() > start)
        pieces.push_back(text.substr(start));
    return pieces;
}

// Splits code as well as shell words: read.csv("in.csv") yields "read.csv" and "in.csv" among
// empty pieces, and "--in=a.csv" yields "a.csv" apart from its option.
bool is_input_separator(char32_t point) {
    static constexpr std::u32string_view punctuation = U"\"'`()[]{},;=<>|&";
    return is_white_space(point) || punctuation.find(point) != std::u32string_view::npos;
}

std::string_view trim_characters(std::string_view text, std::string_view characters) {
    std::size_t const first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    std::size_t const last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::filesystem::path joined_to_workspace(std::filesystem::path const& workspace, std::string_view token) {
    std::filesystem::path const given{std::string(token)};
    return given.is_absolute() ? given : workspace / given;
}

bool is_existing_regular_file(std::filesystem::path const& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

RunArtifact artifact_of(std::string relative, std::filesystem::path const& path) {
    RunFileDigest digest = hash_run_file(path);
    return RunArtifact{std::move(relative), std::move(digest.hash), digest.size};
}

std::uint64_t modified_ms(struct stat const& info) {
    auto const seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    auto const nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    // A time before 1970 becomes 0, since the unsigned cast would turn it into a huge number.
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(nanoseconds / 1'000'000);
}

} // namespace

bool is_skipped_folder_name(std::string_view name) {
    return !name.empty() &&
           (name.starts_with('.') || name == "venv" || name == "__pycache__" || name == "node_modules");
}

std::optional<std::string> run_relative_path(std::filesystem::path const& workspace,
                                             std::filesystem::path const& path) {
    auto const names = [](std::filesystem::path const& whole) {
        std::vector<std::filesystem::path> parts;
        for (auto const& part : whole) {
            if (!part.empty() && part != ".")
                parts.push_back(part);
        }
        return parts;
    };
    // Both sides lose empty and "." names first, so "/ws/" and "/ws/./a" still compare as "/ws"
    // and "/ws/a". The workspace itself is not below itself and gives none, so a returned path has
    // at least one name.
    auto const folder_names = names(workspace);
    auto const path_names = names(path);
    if (path_names.size() <= folder_names.size() ||
        !std::equal(folder_names.begin(), folder_names.end(), path_names.begin()))
        return std::nullopt;
    std::string relative;
    for (std::size_t index = folder_names.size(); index < path_names.size(); ++index) {
        if (path_names[index] == "..")
            return std::nullopt;
        if (!relative.empty())
            relative += '/';
        relative += escaped_name_text(path_names[index].native());
    }
    return relative;
}

RunFileDigest hash_run_file(std::filesystem::path const& path) {
    RunFileDigest digest;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return digest;
    // Set before the checks that can end the work, so a file too large to hash still reports its
    // size. A missing file gives size 0 and no hash.
    digest.size = static_cast<std::uint64_t>(info.st_size);
    if (!S_ISREG(info.st_mode) || digest.size > run_file_hash_limit)
        return digest;
    // Opened without waiting, and checked again on the descriptor: the name may have been
    // replaced by a pipe or a device since.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return digest;
    // A file that grew past the limit while being read gets no hash.
    if (auto const bytes = read_descriptor(file.get(), run_file_hash_limit);
        bytes && bytes->size() <= run_file_hash_limit)
        digest.hash = sha256_file_hash(*bytes);
    return digest;
}

std::vector<RunArtifact> find_run_script(std::string_view command, std::filesystem::path const& workspace) {
    for (std::string_view token : split_text(command, is_white_space, false)) {
        token = trim_characters(token, "'\"");
        if (token.empty() || token.starts_with('-'))
            continue;
        // A word without a dot is tested whole, so in "sh run.sh" the word "sh" passes here and is
        // normally dropped below, as no such file is in the workspace.
        std::size_t const dot = token.rfind('.');
        if (!is_script_extension(std::string(dot == std::string_view::npos ? token : token.substr(dot + 1))))
            continue;
        if (token.starts_with("./"))
            token.remove_prefix(2);
        std::filesystem::path const path = joined_to_workspace(workspace, token);
        if (!is_existing_regular_file(path))
            continue;
        auto relative = run_relative_path(workspace, path);
        if (!relative)
            continue;
        // The first word that passes every test wins; later scripts on the same command line are
        // taken as arguments.
        return {artifact_of(std::move(*relative), path)};
    }
    return {};
}

std::vector<RunArtifact> find_run_outputs(std::filesystem::path const& workspace, std::uint64_t started_at,
                                          std::uint64_t ended_at) {
    // With an end of 10000 ms, files modified up to and including 11000 ms still count.
    std::uint64_t const window_end = ended_at + run_output_allowance_ms;
    std::vector<RunArtifact> results;
    std::vector<std::filesystem::path> folders{workspace};
    std::size_t examined = 0;
    while (!folders.empty()) {
        // Moved out before the pop, because folders pushed in the loop below may reallocate the
        // vector.
        std::filesystem::path const folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error)
            continue;
        for (auto const& entry : entries) {
            struct stat info {};
            // lstat does not follow links, so a link to a folder is not walked into, which also
            // rules out endless loops. The time compared below is the link's own.
            if (::lstat(entry.path().c_str(), &info) != 0)
                continue;
            // At either limit the walk stops and returns what it has so far, so the list may be
            // incomplete.
            if (examined >= run_walk_entry_limit || results.size() >= run_output_limit)
                return results;
            ++examined;
            std::string const name = platform_string_to_text(entry.path().filename());
            if (S_ISDIR(info.st_mode)) {
                if (!is_skipped_folder_name(name))
                    folders.push_back(entry.path());
                continue;
            }
            if (is_skipped_file_name(name) || is_temporary_file_name(name) ||
                is_unnamed_temporary_file_name(name))
                continue;
            // Only the user's files: no pipe, socket or device, no link that leads out.
            if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
                continue;
            std::uint64_t const modified = modified_ms(info);
            if (modified < started_at || modified > window_end)
                continue;
            auto relative = run_relative_path(workspace, entry.path());
            if (!relative || (S_ISLNK(info.st_mode) && !check_user_file(workspace, *relative)))
                continue;
            results.push_back(artifact_of(std::move(*relative), entry.path()));
        }
    }
    return results;
}

std::vector<RunArtifact> find_run_inputs(std::string_view command, std::vector<RunArtifact> const& code,
                                         std::vector<RunArtifact> const& outputs,
                                         std::filesystem::path const& workspace) {
    std::string text(command);
    for (auto const& script : code) {
        std::filesystem::path const path = workspace / path_of_text(script.path);
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) > run_script_scan_limit)
            continue;
        // Keeps the last word of the command, or of the script before, from running into this
        // script's first word.
        text += '\n';
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        auto const contents = read_descriptor(file.get(), run_script_scan_limit);
        // Only valid UTF-8 is added, as split_text decodes code points. A script that fails a
        // check adds no mentions, but the command's own words are still searched.
        if (contents && contents->size() <= run_script_scan_limit && is_valid_utf8(*contents))
            text += *contents;
    }

    // A file the run both read and wrote is therefore listed as an output only.
    std::set<std::string> excluded;
    for (auto const* list : {&code, &outputs}) {
        for (auto const& artifact : *list)
            excluded.insert(artifact.path);
    }
    std::set<std::string_view> seen;
    std::vector<RunArtifact> results;
    for (std::string_view piece : split_text(text, is_input_separator, true)) {
        if (results.size() >= run_input_limit)
            break;
        // Quotes escaped inside a string, as in \"a.csv\", leave a backslash on the piece:
        // "a.csv\" becomes "a.csv".
        piece = trim_characters(piece, "\\");
        // Requiring a dot also drops the empty pieces, and spares a disk lookup for most plain
        // words of a script.
        if (piece.size() > 260 || piece.find('.') == std::string_view::npos || piece.starts_with('-'))
            continue;
        // Repeated words skip the disk lookup. The set holds views into `text`, so `text` must not
        // change from here on.
        if (!seen.insert(piece).second)
            continue;
        if (piece.starts_with("./"))
            piece.remove_prefix(2);
        std::filesystem::path const path = joined_to_workspace(workspace, piece);
        if (!is_existing_regular_file(path))
            continue;
        auto relative = run_relative_path(workspace, path);
        if (!relative)
            continue;
        // A mentioned path may lead straight into a folder that the output walk would not enter,
        // so each folder name is tested here too.
        std::vector<std::string_view> const names = split_text(
            *relative, [](char32_t c) { return c == '/'; }, false);
        bool skipped = is_skipped_file_name(names.back());
        for (std::size_t index = 0; index + 1 < names.size(); ++index)
            skipped = skipped || is_skipped_folder_name(names[index]);
        // `seen` compares spellings only: "a.csv" and "./a.csv" both get this far, and the search
        // by relative path keeps the second out.
        if (skipped || excluded.contains(*relative) ||
            std::any_of(results.begin(), results.end(),
                        [&](RunArtifact const& found) { return found.path == *relative; }))
            continue;
        // `names` views the text of `relative`, so the move has to come after its last use.
        results.push_back(artifact_of(std::move(*relative), path));
    }
    return results;
}

} // namespace tamsu
