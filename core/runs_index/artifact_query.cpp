/*
 * Finds the latest version of each matching file in the runs index and returns one page of them. A
 * request arrives as JSON text or a JSON value and is read into an ArtifactQuery. query_artifacts
 * then turns a scope, if given, into a workspace folder and lets query_runs_index supply the
 * database. query_artifact_page builds one filter, uses it for both the total and the page, and
 * adds each file's path below the base folder. The page goes back out as JSON through
 * artifact_page_value.
 */
#include "core/runs_index/artifact_query.h"

#include "core/runs_index/index_workspaces.h"
#include "core/runs_index/indexed_query.h"
#include "core/runs_index/query_record.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tamsu {

namespace {

// The position of a key here is the number read_artifact_query uses to fetch it, so a change of
// order must be made in both places.
constexpr std::array<char const*, 5> artifact_query_keys = {"search", "workspace", "scope", "limit",
                                                            "offset"};

constexpr std::uint32_t default_page_size = 50;
constexpr std::uint32_t largest_page_size = 200;

Error invalid_scope() {
    return Error("invalid artifact scope");
}

// The scope's names, each a plain name; "/" and "\" both separate them.
Result<std::vector<std::string>> scope_parts(std::string_view scope) {
    // A leading separator would make the scope look like an absolute path, so it is refused, while
    // doubled or trailing separators further on are merely skipped.
    if (scope.empty() || scope.front() == '/' || scope.front() == '\\')
        return invalid_scope();
    std::vector<std::string> parts;
    std::size_t start = 0;
    // After a trailing separator start equals the size, and the loop runs once more on an empty
    // part. For "a/b" start goes 0, 2, 4 and the loop ends, since 4 is past the size of 3.
    while (start <= scope.size()) {
        std::size_t end = scope.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = scope.size();
        std::string_view const part = scope.substr(start, end - start);
        start = end + 1;
        // "." is refused only before a name has been accepted: "./a" fails, while "a/./b" gives
        // "a" and "b". The drive test likewise looks only at the first name, so "C:" fails there
        // but passes later on.
        bool const first = parts.empty();
        bool const drive = first && part.size() >= 2 && part[1] == ':';
        if (part == ".." || drive || (first && part == "."))
            return invalid_scope();
        // C file functions end a path at the first null character, so a name holding one would
        // mean a different folder there than in the text compared with the index.
        if (part.find('\0') != std::string_view::npos)
            return invalid_scope();
        if (part.empty() || part == ".")
            continue;
        parts.emplace_back(part);
    }
    if (parts.empty())
        return invalid_scope();
    return parts;
}

// Builds the text that is later compared for equality with the index's workspace column. Base
// "/srv/w" with parts "a" and "b" gives "/srv/w/a/b"; a base already ending in "/" gets no second
// one.
std::string scope_folder_text(std::filesystem::path const& base, std::vector<std::string> const& parts) {
    std::string folder = platform_string_to_text(base);
    for (auto const& part : parts) {
        if (!folder.empty() && !folder.ends_with('/'))
            folder += '/';
        folder += part;
    }
    return folder;
}

// The file's path below the base folder, when its workspace lies there.
std::optional<std::string> base_relative(std::vector<std::string> const& base_parts, ArtifactRow const& row) {
    // Works on whole names: with base "/srv/w", workspace "/srv/w/a" and path "out/x.csv", the
    // names beyond the base give "a/" and the result is "a/out/x.csv".
    auto const workspace_parts = path_parts(std::filesystem::path(row.workspace));
    if (!parts_contain(base_parts, workspace_parts))
        return std::nullopt;
    std::string relative;
    for (std::size_t i = base_parts.size(); i < workspace_parts.size(); ++i)
        relative += workspace_parts[i] + "/";
    relative += row.path;
    std::ranges::replace(relative, '\\', '/');
    return relative;
}

// Columns are read by position, so their order must match the SELECT in query_artifact_page. One
// row that cannot be read fails the whole page there.
Result<ArtifactRow> read_row(sqlite::Statement const& statement) {
    ArtifactRow row;
    row.workspace = TRY(statement.text(0));
    row.path = TRY(statement.text(1));
    std::int64_t const version = TRY(statement.integer(2));
    // SQLite integers are signed and 64 bits wide. Without this check 4294967296 would be cut to
    // version 0 by the cast.
    if (version < 0 || version > std::numeric_limits<std::uint32_t>::max())
        return Error("column 2 (version) is out of range");
    row.version = static_cast<std::uint32_t>(version);
    std::int64_t const ts = TRY(statement.integer(3));
    // A negative time would turn into a huge one when cast to the unsigned field.
    if (ts < 0)
        return Error("column 3 (ts) is out of range");
    row.ts = static_cast<std::uint64_t>(ts);
    row.tool = TRY(statement.text(4));
    row.session_id = TRY(statement.optional_text(5));
    row.model = TRY(statement.optional_text(6));
    row.run_id = TRY(statement.optional_text(7));
    return row;
}

Json optional_value(std::optional<std::string> const& text) {
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

Result<ArtifactQuery> read_artifact_query(Json const& value) {
    auto const fields = TRY(QueryRecordFields::read(value, artifact_query_keys, "ArtifactQuery"));
    ArtifactQuery query;
    query.search = TRY(fields.text(0));
    query.workspace = TRY(fields.text(1));
    query.scope = TRY(fields.text(2));
    query.limit = TRY(fields.u32(3));
    query.offset = TRY(fields.u32(4));
    return query;
}

Result<ArtifactQuery> parse_artifact_query_text(std::string_view text) {
    return read_artifact_query(TRY(parse_query_text(text)));
}

Json artifact_page_value(ArtifactPage const& page) {
    Json rows = Json::array();
    for (auto const& row : page.rows) {
        Json json = Json::object();
        json["workspace"] = row.workspace;
        json["path"] = row.path;
        json["baseRel"] = optional_value(row.base_rel);
        json["version"] = row.version;
        json["ts"] = row.ts;
        json["tool"] = row.tool;
        json["sessionId"] = optional_value(row.session_id);
        json["model"] = optional_value(row.model);
        json["runId"] = optional_value(row.run_id);
        rows.push_back(std::move(json));
    }
    Json json = Json::object();
    json["rows"] = std::move(rows);
    json["total"] = page.total;
    // Unlike the absent values in a row, which are written as null, this key is left out
    // altogether when there is nothing to report.
    if (page.not_indexed)
        json["notIndexed"] = *page.not_indexed;
    return json;
}

void write_artifact_page(ArtifactPage const& page, std::string& out) {
    out += to_compact_json(artifact_page_value(page));
}

namespace {

// One page of the artifacts that `query` selects, from an index brought up to date.
Result<ArtifactPage> query_artifact_page(sqlite::Database& database, std::filesystem::path const& base,
                                         ArtifactQuery const& query) {
    // For a file with versions 1, 2 and 3 only the row of version 3 passes, so the count below is
    // of files, not versions. The alias "a" must be the one both statements give the table.
    std::string filter = "version = (SELECT MAX(v.version) FROM artifact_versions v WHERE v.workspace = "
                         "a.workspace AND v.path = a.path)";
    // Holds the values for the "?" marks in the order the conditions are added; each new condition
    // must append its value at the same time.
    std::vector<std::string> values;
    if (query.search) {
        std::string_view const trimmed = trim_white_space(*query.search);
        // A search of nothing but white space sets no condition, so it selects the same files as
        // no search.
        if (!trimmed.empty()) {
            // instr looks for plain text, so "%" and "_" in a search stand for themselves, which
            // LIKE would not give. SQLite's built-in lower folds only ASCII letters.
            filter += " AND instr(lower(a.path), lower(?)) > 0";
            values.emplace_back(trimmed);
        }
    }
    if (query.workspace && !query.workspace->empty()) {
        filter += " AND a.workspace = ?";
        values.push_back(*query.workspace);
    }
    // Both statements share the filter and so take the same values; parameter numbers in SQLite
    // start at 1.
    auto const bind_all = [&](sqlite::Statement& statement) -> Result<void> {
        for (std::size_t i = 0; i < values.size(); ++i)
            TRY(statement.bind(static_cast<int>(i + 1), std::string_view(values[i])));
        return {};
    };

    ArtifactPage page;
    auto count = TRY(database.prepare("SELECT COUNT(*) FROM artifact_versions a WHERE " + filter));
    TRY(bind_all(count));
    TRY(count.step());
    page.total = static_cast<std::uint32_t>(TRY(count.integer(0)));

    // A requested limit of 0 becomes 1 and 1000 becomes 200; without a request it is 50.
    std::uint32_t const limit =
        query.limit ? std::clamp<std::uint32_t>(*query.limit, 1, largest_page_size) : default_page_size;
    std::uint32_t const offset = query.offset.value_or(0);
    // Limit and offset are already numbers here, so joining them into the text brings in nothing
    // the caller wrote; search and workspace are bound instead. Files with equal times are ordered
    // by workspace and path, which keeps their places steady from page to page. An offset past the
    // end gives no rows but still the full total.
    auto rows =
        TRY(database.prepare("SELECT a.workspace,a.path,a.version,a.ts,a.tool,a.session_id,a.model,a.run_id\n"
                             "         FROM artifact_versions a WHERE " +
                             filter + "\n         ORDER BY a.ts DESC,a.workspace,a.path LIMIT " +
                             std::to_string(limit) + " OFFSET " + std::to_string(offset)));
    TRY(bind_all(rows));
    auto const base_parts = path_parts(base);
    while (TRY(rows.step()) == sqlite::Step::Row) {
        ArtifactRow row = TRY(read_row(rows));
        row.base_rel = base_relative(base_parts, row);
        page.rows.push_back(std::move(row));
    }
    return page;
}

} // namespace

Result<ArtifactPage> query_artifacts(AppEnv const& env, ArtifactQuery query) {
    auto const base = TRY(base_workspace_dir(env));
    if (query.scope) {
        auto const parts = TRY(scope_parts(*query.scope));
        std::string folder = scope_folder_text(base, parts);
        // Called only for its error: a scope that is not a registered workspace fails here instead
        // of giving an empty page. The text built above, not the resolved folder, becomes the
        // filter and overrides a workspace given in the query.
        TRY(resolve_registered_workspace(env, folder));
        query.workspace = std::move(folder);
    }
    return query_runs_index(
        base, [&](sqlite::Database& database) { return query_artifact_page(database, base, query); });
}

} // namespace tamsu
