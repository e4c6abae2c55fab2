/*
 * Writes a conversation into a new Markdown file whose name is derived from the conversation's
 * own. The name is first reduced to a stem that file systems accept, then numbered candidates are
 * tried until one can be created. Looking for a free name only skips taken ones cheaply; the
 * exclusive open is what settles who gets it.
 */
#include "core/workspace/export_file.h"

#include "core/support/ascii_text.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>

namespace tamsu {

namespace {

constexpr std::size_t max_stem_characters = 80;
// The first candidate has no number, so the tries run "a.md", "a (2).md" up to "a (998).md", and
// then the export gives up.
constexpr int last_number = 998;

constexpr std::array<std::string_view, 22> reserved_names = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool becomes_hyphen_ascii(unsigned char character) {
    return character <= 0x1F || character == 0x7F ||
           std::string_view("\"*/:<>?\\|").find(static_cast<char>(character)) != std::string_view::npos;
}

// Control characters take two bytes at most, so only those need decoding.
bool becomes_hyphen(std::string_view character) {
    // U+0080 to U+009F are encoded as C2 80 to C2 9F; C2 A0, the no-break space, lies past them
    // and is kept here.
    auto const lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 2 && lead == 0xC2)
        return static_cast<unsigned char>(character[1]) <= 0x9F;
    return character.size() == 1 && becomes_hyphen_ascii(lead);
}

// A query that fails counts as free, which leaves it to the open to report the real error.
bool something_exists(std::filesystem::path const& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

std::string export_file_stem(std::string_view name) {
    // Decoding comes first because the loop trusts each lead byte for the length of its character.
    std::string const text = decode_utf8_lossy(name);
    std::string mapped;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t const length = utf8_sequence_length(static_cast<unsigned char>(text[offset]));
        std::string_view const character = std::string_view(text).substr(offset, length);
        mapped += becomes_hyphen(character) ? std::string_view("-") : character;
        offset += length;
    }
    // Blanks go before dots, since a blank at the end would hide them: "Plan. " becomes "Plan."
    // and then "Plan". Dots taken off can bare another blank, as in "Plan .", and so can the cut
    // to 80 characters, hence the later trims.
    std::string_view stem = trim_white_space(mapped);
    while (stem.ends_with('.'))
        stem.remove_suffix(1);
    stem = trim_white_space(stem);
    stem = trim_white_space(first_characters(stem, max_stem_characters));
    if (stem.empty())
        return "conversation";
    std::string result(stem);
    // Only a whole stem counts: "con" becomes "con-", "console" stays. Reserved names are short,
    // so the added hyphen cannot exceed the length limit.
    if (std::ranges::any_of(reserved_names, [&](std::string_view reserved) {
            return equals_ignoring_ascii_case(result, reserved);
        }))
        result += '-';
    return result;
}

Result<std::string> export_conversation_file(std::string_view directory, std::string_view name,
                                             std::string_view contents) {
    std::filesystem::path const folder(directory);
    std::error_code error;
    if (directory.find('\0') != std::string_view::npos || !std::filesystem::is_directory(folder, error))
        return Error(std::string(directory) + " is not a folder");
    std::string const stem = export_file_stem(name);
    for (int number = 1; number <= last_number; ++number) {
        auto const candidate =
            folder / (number == 1 ? stem + ".md" : stem + " (" + std::to_string(number) + ").md");
        if (something_exists(candidate))
            continue;
        // Created exclusively, so a file that appeared since the test is never replaced.
        UniqueFd file(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             new_file_mode(FileAccess::Shared)));
        if (!file) {
            // A dangling link also ends up here: exists() follows it and finds nothing, but O_EXCL
            // refuses the name.
            if (errno == EEXIST)
                continue;
            return last_os_error();
        }
        TRY(write_all(file.get(), contents));
        return platform_string_to_text(candidate);
    }
    return Error("too many files with that name");
}

} // namespace tamsu
