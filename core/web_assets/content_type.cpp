/*
 * Chooses a Content-Type from a file's extension and its leading bytes. The extension is looked up
 * first, and its table entry says whether a signature may override it. Names with an unknown
 * extension or none go by signature alone, and end as a plain octet stream when nothing matches.
 */
#include "core/web_assets/content_type.h"

#include <array>
#include <optional>
#include <string>

namespace tamsu {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view octet_stream = "application/octet-stream";

// `Never` makes the extension final; `Allowed` makes it the fallback for when no signature
// matches.
enum class Sniffing { Allowed, Never };

struct ExtensionType {
    std::string_view extension;
    std::string_view content_type;
    Sniffing sniffing;
};

// Module scripts are refused under any script type but "text/javascript".
constexpr std::array extension_types{
    ExtensionType{"html", "text/html", Sniffing::Never},
    ExtensionType{"js", "text/javascript", Sniffing::Never},
    ExtensionType{"mjs", "text/javascript", Sniffing::Never},
    ExtensionType{"css", "text/css", Sniffing::Never},
    ExtensionType{"json", "application/json", Sniffing::Never},
    ExtensionType{"svg", "image/svg+xml", Sniffing::Never},
    ExtensionType{"txt", "text/plain", Sniffing::Never},
    ExtensionType{"woff2", "application/font-woff", Sniffing::Allowed},
    ExtensionType{"woff", "application/font-woff", Sniffing::Allowed},
    ExtensionType{"ttf", "application/font-sfnt", Sniffing::Allowed},
    ExtensionType{"png", "image/png", Sniffing::Allowed},
    ExtensionType{"ico", "image/vnd.microsoft.icon", Sniffing::Allowed},
};

struct Signature {
    std::string_view prefix;
    std::string_view content_type;
};

// The `sv` suffix keeps the NUL bytes in the prefixes. Built from a plain C string, the icon's
// prefix would be empty and match every file.
constexpr std::array signatures{
    Signature{"\x89PNG\r\n\x1A\n"sv, "image/png"},    Signature{"\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature{"wOF2"sv, "application/font-woff"},     Signature{"wOFF"sv, "application/font-woff"},
    Signature{"\0\1\0\0"sv, "application/font-sfnt"}, Signature{"true"sv, "application/font-sfnt"},
};

// The text after the last "." of the last path segment, in lower case; empty when there is none.
std::string extension_of(std::string_view path) {
    // Without a "/" the search gives npos, and adding 1 wraps to 0, so the whole path is the name.
    // Cutting at the slash first keeps a dotted folder out: "/v1.2/readme" has no extension.
    std::string_view const name = path.substr(path.find_last_of('/') + 1);
    std::size_t const dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::optional<std::string_view> type_from_signature(std::string_view bytes) {
    for (Signature const& signature : signatures) {
        if (bytes.starts_with(signature.prefix))
            return signature.content_type;
    }
    return std::nullopt;
}

} // namespace

std::string_view asset_content_type(std::string_view path, std::string_view bytes) {
    std::string const extension = extension_of(path);
    for (ExtensionType const& known : extension_types) {
        if (known.extension != extension)
            continue;
        if (known.sniffing == Sniffing::Never)
            return known.content_type;
        // A file named "logo.png" that starts with "wOF2" is typed as a font; with no known
        // signature it stays "image/png".
        return type_from_signature(bytes).value_or(known.content_type);
    }
    return type_from_signature(bytes).value_or(octet_stream);
}

} // namespace tamsu
