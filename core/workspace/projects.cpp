/*
 * Stores each project as a JSON record inside its folder and finds projects by reading those
 * records back. Nothing is cached: listing, lookup and the final read each go to disk, so a record
 * may change or vanish between them, and the callers check again. Renaming and pinning find a
 * project by id, change the record in memory and write it back whole. For display, a record and
 * its folder are combined into a ProjectEntry, which is derived and not stored.
 */
#include "core/workspace/projects.h"

#include "core/support/clock.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/support/safe_files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <limits>

namespace tamsu {

namespace {

// Compared against the raw bytes, before any parsing.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

std::filesystem::path project_meta_path(std::filesystem::path const& folder) {
    return workspace_data_dir(folder) / "project.json";
}

// Each reader answers whether the record is still readable: a required key that is missing or a
// value of the wrong type makes it unreadable.
bool read_text(Json const& record, char const* key, std::string& field) {
    // The field is written only on success, here and in the readers below.
    auto const found = record.find(key);
    if (found == record.end() || !found->is_string())
        return false;
    field = found->get<std::string>();
    return true;
}

// A missing key and an explicit null both leave the field unset and the record readable; a value
// of another type spoils the whole record.
bool read_optional_text(Json const& record, char const* key, std::optional<std::string>& field) {
    auto const found = record.find(key);
    if (found == record.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    field = found->get<std::string>();
    return true;
}

// The parser keeps every non-negative integer as unsigned, so negative numbers, fractions and
// exponent forms all fail here.
bool read_unsigned(Json const& record, char const* key, std::uint64_t maximum, std::uint64_t& field) {
    auto const found = record.find(key);
    if (found == record.end() || !found->is_number_unsigned())
        return false;
    auto const value = found->get<std::uint64_t>();
    // The limit lets a caller narrow the value afterwards without loss: with the 32-bit maximum,
    // 4294967295 passes and 4294967296 makes the record unreadable.
    if (value > maximum)
        return false;
    field = value;
    return true;
}

bool read_optional_flag(Json const& record, char const* key, std::optional<bool>& field) {
    auto const found = record.find(key);
    if (found == record.end() || found->is_null())
        return true;
    if (!found->is_boolean())
        return false;
    field = found->get<bool>();
    return true;
}

// Yields a full record or none: the first reader that fails ends the chain, and the partly filled
// meta is discarded. Keys not named here are ignored, and the version only has to fit its type;
// its value is not compared with anything.
std::optional<ProjectMeta> parse_project_meta(std::string_view bytes) {
    // The parser would skip a byte-order mark; the record format has none.
    if (!is_valid_utf8(bytes) || bytes.starts_with(utf8_byte_order_mark))
        return std::nullopt;
    auto const parsed = parse_json(bytes, DuplicateKeys::Reject);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    Json const& record = *parsed;
    ProjectMeta meta;
    std::uint64_t version = 0;
    bool const readable =
        read_text(record, "id", meta.id) && read_text(record, "name", meta.name) &&
        read_optional_text(record, "description", meta.description) &&
        read_unsigned(record, "createdAt", std::numeric_limits<std::uint64_t>::max(), meta.created_at) &&
        read_unsigned(record, "version", std::numeric_limits<std::uint32_t>::max(), version) &&
        read_optional_text(record, "sourcePath", meta.source_path) &&
        read_optional_text(record, "importedFrom", meta.imported_from) &&
        read_optional_flag(record, "pinned", meta.pinned);
    if (!readable)
        return std::nullopt;
    // The cast cannot cut anything off, because read_unsigned has already held the value to the
    // 32-bit range.
    meta.version = static_cast<std::uint32_t>(version);
    return meta;
}

// The counterpart of parse_project_meta. The record is built anew from the fields of ProjectMeta,
// so a new field has to be added in both functions, or the next rename or pin drops it from the
// file. Unset optional fields are left out rather than written as null.
std::string format_project_meta(ProjectMeta const& meta) {
    Json record = Json::object();
    record["id"] = meta.id;
    record["name"] = meta.name;
    if (meta.description)
        record["description"] = *meta.description;
    record["createdAt"] = meta.created_at;
    record["version"] = meta.version;
    if (meta.source_path)
        record["sourcePath"] = *meta.source_path;
    if (meta.imported_from)
        record["importedFrom"] = *meta.imported_from;
    if (meta.pinned)
        record["pinned"] = *meta.pinned;
    return to_pretty_json(record);
}

// The folder that holds the project's files.
std::filesystem::path working_folder(ProjectMeta const& meta, std::filesystem::path const& folder) {
    return meta.source_path ? std::filesystem::path(*meta.source_path) : folder;
}

} // namespace

// Not the stored form: "path", "imported" and "importMode" are worked out by project_entry and
// have no place in the record. Absent optional values are omitted, while "imported" and "pinned"
// are written as plain booleans each time.
Json to_json(ProjectEntry const& entry) {
    Json json = Json::object();
    json["id"] = entry.id;
    json["name"] = entry.name;
    if (entry.description)
        json["description"] = *entry.description;
    json["createdAt"] = entry.created_at;
    json["path"] = entry.path;
    json["imported"] = entry.imported;
    if (entry.imported_from)
        json["importedFrom"] = *entry.imported_from;
    if (entry.import_mode)
        json["importMode"] = *entry.import_mode;
    json["pinned"] = entry.pinned;
    return json;
}

// A missing file, one that cannot be read and a malformed one all give the same answer, so callers
// cannot tell them apart.
std::optional<ProjectMeta> read_project_meta(std::filesystem::path const& folder) {
    auto const bytes = read_file(project_meta_path(folder));
    if (!bytes)
        return std::nullopt;
    return parse_project_meta(*bytes);
}

Result<void> write_project_meta(std::filesystem::path const& folder, ProjectMeta const& meta) {
    // Through a temporary file and a rename, so that a failed write leaves the old record whole.
    // The project folder may be one the user picked: a link planted as its data folder or as
    // the record is not followed.
    TRY(create_folders(folder));
    // The named locals keep the folder handles open until the calls that work through them have
    // returned.
    auto const root = TRY(open_folder(folder));
    auto const record = project_meta_path(folder);
    // Only the last name of the data folder's path is passed on, so this relies on the data folder
    // lying directly inside the project folder.
    auto const data_dir = TRY(enter_folder(root.get(), record.parent_path().filename()));
    return replace_file_at(data_dir.get(), record.filename(), format_project_meta(meta));
}

// Looks one level deep in each place. The order matters to find_project_dir, which takes the first
// match: a project under the projects folder comes before one with the same id directly in the
// base.
std::vector<std::filesystem::path> list_project_dirs(std::filesystem::path const& base) {
    std::vector<std::filesystem::path> folders;
    for (auto const& candidate : {projects_root(base), base}) {
        // Stepping through a listing can fail too; the folder's remaining entries are then passed
        // over rather than thrown out of the whole list.
        std::error_code error;
        // A place that cannot be opened, such as a projects folder not made yet, sets the error at
        // once; the loop is skipped and the other place is still listed.
        for (std::filesystem::directory_iterator entries(candidate, error), end; !error && entries != end;
             entries.increment(error)) {
            auto const& folder = entries->path();
            if (is_folder(folder) && read_project_meta(folder))
                folders.push_back(folder);
        }
    }
    return folders;
}

std::optional<std::filesystem::path> find_project_dir(std::span<std::filesystem::path const> folders,
                                                      std::string_view id) {
    for (auto const& folder : folders) {
        // Reads the record again, so a folder whose record has vanished since the listing is
        // passed over.
        if (auto meta = read_project_meta(folder); meta && meta->id == id)
            return folder;
    }
    return std::nullopt;
}

ProjectEntry project_entry(ProjectMeta const& meta, std::filesystem::path const& folder) {
    std::filesystem::path working = working_folder(meta, folder);
    std::error_code error;
    // A folder that is gone cannot be resolved; the entry then shows the path as recorded instead
    // of failing.
    if (auto canonical = std::filesystem::canonical(working, error); !error)
        working = std::move(canonical);
    // A record with only sourcePath "/src/app" gives imported = true and imported_from =
    // "/src/app". When importedFrom is present too, that one is shown.
    ProjectEntry entry{
        .id = meta.id,
        .name = meta.name,
        .description = meta.description,
        .created_at = meta.created_at,
        .path = platform_string_to_text(working),
        .imported = meta.source_path.has_value() || meta.imported_from.has_value(),
        .imported_from = meta.imported_from ? meta.imported_from : meta.source_path,
        .import_mode = std::nullopt,
        .pinned = meta.pinned.value_or(false),
    };
    // sourcePath is asked first, in step with working_folder: a record that has both is
    // "in-place", and its path is the source folder.
    if (meta.source_path)
        entry.import_mode = "in-place";
    else if (meta.imported_from)
        entry.import_mode = "copy";
    return entry;
}

Result<std::vector<ProjectEntry>> list_projects_core(AppEnv const& env) {
    auto const base = TRY(base_workspace_dir(env));
    struct Listed {
        // Lower-cased once per project, so that the sort does not convert names at each
        // comparison.
        std::string sort_key;
        ProjectEntry entry;
    };
    std::vector<Listed> listed;
    for (auto const& folder : list_project_dirs(base)) {
        auto const meta = read_project_meta(folder);
        // Only the list hides a pointer whose source folder is gone; find_project does not look at
        // the source, so such a project can still be renamed or deleted by id.
        if (!meta || (meta->source_path && !is_folder(*meta->source_path)))
            continue;
        listed.push_back({to_lower_case(meta->name), project_entry(*meta, folder)});
    }
    // Stable, so projects whose lower-cased names are equal keep the order in which they were
    // listed.
    std::ranges::stable_sort(listed, {}, &Listed::sort_key);
    std::vector<ProjectEntry> entries;
    entries.reserve(listed.size());
    for (auto& item : listed)
        entries.push_back(std::move(item.entry));
    return entries;
}

Result<FoundProject> find_project(AppEnv const& env, std::string_view id) {
    auto base = TRY(base_workspace_dir(env));
    auto const folders = list_project_dirs(base);
    auto folder = find_project_dir(folders, id);
    if (!folder)
        return Error("project not found");
    // A separate read after the search; the record may have gone in between, which is reported
    // differently from an unknown id.
    auto meta = read_project_meta(*folder);
    if (!meta)
        return Error("not a project folder");
    return FoundProject{std::move(base), std::move(*folder), std::move(*meta)};
}

// Changes the name in the record only. The folder keeps the name it was created with, so paths to
// it stay valid.
Result<void> rename_project_core(AppEnv const& env, std::string_view id, std::string_view name) {
    std::string_view const trimmed = trim_white_space(name);
    if (trimmed.empty())
        return Error("project name is empty");
    auto project = TRY(find_project(env, id));
    project.meta.name = trimmed;
    return write_project_meta(project.folder, project.meta);
}

Result<void> pin_project_core(AppEnv const& env, std::string_view id, PinState state) {
    auto project = TRY(find_project(env, id));
    // Unpinning removes the key rather than storing false; project_entry reads an unset flag as
    // not pinned.
    project.meta.pinned = state == PinState::Pinned ? std::optional<bool>(true) : std::nullopt;
    return write_project_meta(project.folder, project.meta);
}

// The optional fields stay unset. Saved like this, without sourcePath or importedFrom, the record
// marks a project made here, for which delete_project_core removes the record and leaves the
// files.
ProjectMeta new_project_meta(std::string name) {
    ProjectMeta meta;
    meta.id = random_hex(8);
    meta.name = std::move(name);
    meta.created_at = epoch_milliseconds();
    meta.version = 1;
    return meta;
}

} // namespace tamsu
