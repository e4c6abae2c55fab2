/*
 * Resolves a path text to an existing entry under a root and gives its relative name. The text is
 * first turned into a candidate path, then both it and the root are made canonical, and only then
 * is containment checked.
 */
#include "core/workspace/printed_paths.h"

#include "core/support/path_text.h"
#include "core/workspace/root_scope.h"

namespace tamsu {

Json to_json(LocatedPath const& located) {
    Json json = Json::object();
    json["rel"] = located.rel;
    json["is_dir"] = located.is_dir;
    return json;
}

std::optional<LocatedPath> locate_path(std::filesystem::path const& root, std::string_view text,
                                       std::optional<std::string> const& cwd) {
    // The system would read a name only up to a zero byte, so such a text names nothing.
    if (text.find('\0') != std::string_view::npos || (cwd && cwd->find('\0') != std::string::npos))
        return std::nullopt;
    std::filesystem::path candidate;
    if (text.size() >= 2 && text.starts_with("~/"))
        candidate = root / text.substr(2);
    else if (text.starts_with('/'))
        candidate = text;
    else if (cwd && cwd->starts_with('/'))
        candidate = std::filesystem::path(*cwd) / text;
    else
        return std::nullopt;

    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    // canonical fails for a missing entry and resolves links and "..", so the containment test
    // judges where the path really ends, not how it was written.
    auto const canonical = std::filesystem::canonical(candidate, error);
    if (error || canonical == canonical_root || !path_contains(canonical_root, canonical))
        return std::nullopt;
    std::string rel;
    // Joined part by part: the root /home/u and the file /home/u/a/b.txt give "a/b.txt".
    for (auto const& part : canonical.lexically_relative(canonical_root)) {
        if (!rel.empty())
            rel += '/';
        rel += platform_string_to_text(part);
    }
    return LocatedPath{std::move(rel), std::filesystem::is_directory(canonical, error)};
}

} // namespace tamsu
