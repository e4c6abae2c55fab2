/*
 * Turns a JSON query into SQL over the runs table and the result back into JSON. read_run_query
 * fills a RunQuery, and build_runs_where makes from it the filter that the page, the total and
 * both facets share, each leaving out the parts that do not apply to it. query_run_page puts these
 * together on an open database, while query_runs first has the index opened and brought up to
 * date. Paging follows ts and rowid, newest first, so the sort order and the cursor condition must
 * change together.
 */
#include "core/runs_index/run_query.h"

#include "core/runs_index/indexed_query.h"
#include "core/runs_index/query_record.h"
#include "core/support/unicode_text.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

// The order is part of the format: the array form and the positions in read_run_query both depend
// on it. A new key belongs at the end, or existing arrays would shift.
constexpr std::array<char const*, 9> run_query_keys = {
    "search", "status", "surface", "sessionId", "runId", "sinceTs", "beforeTs", "beforeRowid", "limit"};

constexpr std::uint32_t default_page_size = 50;
constexpr std::uint32_t largest_page_size = 200;

// An empty string counts as no filter, the same as an absent one.
bool present(std::optional<std::string> const& text) {
    return text && !text->empty();
}

std::int64_t page_size(std::optional<std::uint32_t> limit) {
    if (!limit)
        return default_page_size;
    // A limit of 0 becomes 1 and 500 becomes 200, so a page has room for at least one run.
    return std::clamp<std::uint32_t>(*limit, 1, largest_page_size);
}

Result<void> bind_values(sqlite::Statement& statement, RunsWhere const& where) {
    // SQLite numbers placeholders from 1, and the values must come in the order of the clause's
    // question marks.
    int index = 1;
    for (auto const& value : where.values) {
        if (auto const* text = std::get_if<std::string>(&value))
            TRY(statement.bind(index, std::string_view(*text)));
        else
            TRY(statement.bind(index, std::get<std::int64_t>(value)));
        ++index;
    }
    return {};
}

Json facets_value(std::vector<RunFacet> const& facets) {
    Json list = Json::array();
    for (auto const& facet : facets) {
        Json entry = Json::object();
        entry["value"] = facet.value;
        entry["count"] = facet.count;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

Result<RunQuery> read_run_query(Json const& value) {
    auto const fields = TRY(QueryRecordFields::read(value, run_query_keys, "RunQuery"));
    RunQuery query;
    // The numbers are positions in run_query_keys. The first field that cannot be read ends the
    // whole read with its error.
    query.search = TRY(fields.text(0));
    query.status = TRY(fields.text(1));
    query.surface = TRY(fields.text(2));
    query.session_id = TRY(fields.text(3));
    query.run_id = TRY(fields.text(4));
    query.since_ts = TRY(fields.i64(5));
    query.before_ts = TRY(fields.i64(6));
    query.before_rowid = TRY(fields.i64(7));
    query.limit = TRY(fields.u32(8));
    return query;
}

Result<RunQuery> parse_run_query_text(std::string_view text) {
    return read_run_query(TRY(parse_query_text(text)));
}

Json run_page_value(RunPage const& page) {
    Json rows = Json::array();
    for (auto const& record : page.rows)
        rows.push_back(run_record_value(record));
    Json json = Json::object();
    json["rows"] = std::move(rows);
    json["total"] = page.total;
    json["facets"] = Json::object();
    json["facets"]["status"] = facets_value(page.facets.status);
    json["facets"]["surface"] = facets_value(page.facets.surface);
    // Without a further page the key is left out, not written as null; notIndexed below is treated
    // the same way.
    if (page.next) {
        json["next"] = Json::object();
        json["next"]["ts"] = page.next->ts;
        json["next"]["rowid"] = page.next->rowid;
    }
    if (page.not_indexed)
        json["notIndexed"] = *page.not_indexed;
    return json;
}

void write_run_page(RunPage const& page, std::string& out) {
    out += to_compact_json(run_page_value(page));
}

// Each condition adds its values as it adds its question marks, so the two stay in step. A status
// of "failed" and a sinceTs of 100 give " WHERE status = ? AND ts >= ?" with the values "failed"
// and 100.
RunsWhere build_runs_where(RunQuery const& query, WithStatus status, WithSurface surface, WithCursor cursor) {
    RunsWhere where;
    std::vector<std::string_view> parts;
    if (query.search) {
        // A search of white space alone trims to nothing and adds no condition.
        std::string_view const trimmed = trim_white_space(*query.search);
        if (!trimmed.empty()) {
            std::string const pattern = "%" + std::string(trimmed) + "%";
            parts.push_back("(command LIKE ?  OR json LIKE ?)");
            where.values.emplace_back(pattern);
            where.values.emplace_back(pattern);
        }
    }
    if (status == WithStatus::Yes && present(query.status)) {
        parts.push_back("status = ?");
        where.values.emplace_back(*query.status);
    }
    if (surface == WithSurface::Yes && present(query.surface)) {
        parts.push_back("surface = ?");
        where.values.emplace_back(*query.surface);
    }
    if (present(query.session_id)) {
        parts.push_back("session_id = ?");
        where.values.emplace_back(*query.session_id);
    }
    if (present(query.run_id)) {
        parts.push_back("run_id = ?");
        where.values.emplace_back(*query.run_id);
    }
    if (query.since_ts) {
        parts.push_back("ts >= ?");
        where.values.emplace_back(*query.since_ts);
    }
    // Half a cursor is ignored, so giving just one of the two values starts from the newest run.
    if (cursor == WithCursor::Yes && query.before_ts && query.before_rowid) {
        // Rowid settles runs with equal ts. After the cursor (100, 7), the runs (100, 5) and (99,
        // 50) follow, while (100, 9) was on an earlier page.
        parts.push_back("(ts < ? OR (ts = ? AND rowid < ?))");
        where.values.emplace_back(*query.before_ts);
        where.values.emplace_back(*query.before_ts);
        where.values.emplace_back(*query.before_rowid);
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        where.clause += (i == 0 ? " WHERE " : " AND ") + std::string(parts[i]);
    return where;
}

Result<std::vector<RunFacet>> query_run_facet(sqlite::Database& database, RunQuery const& query,
                                              FacetColumn column) {
    bool const is_status = column == FacetColumn::Status;
    // A column name cannot be bound to a placeholder, so it goes into the SQL as one of these two
    // fixed words.
    std::string const name = is_status ? "status" : "surface";
    // Each facet leaves out its own filter, so its list shows every choice the other filters allow.
    auto const where = build_runs_where(query, is_status ? WithStatus::No : WithStatus::Yes,
                                        is_status ? WithSurface::Yes : WithSurface::No, WithCursor::No);
    // A run without a value has NULL in the column, which is reported as an empty string. Values
    // with equal counts come in no set order.
    auto statement = TRY(database.prepare("SELECT COALESCE(" + name + ",'') v, COUNT(*) c FROM runs" +
                                          where.clause + " GROUP BY " + name + " ORDER BY c DESC"));
    TRY(bind_values(statement, where));
    std::vector<RunFacet> facets;
    while (TRY(statement.step()) == sqlite::Step::Row)
        facets.push_back({TRY(statement.text(0)), static_cast<std::uint32_t>(TRY(statement.integer(1)))});
    return facets;
}

Result<RunPage> query_run_page(sqlite::Database& database, RunQuery const& query) {
    std::int64_t const size = page_size(query.limit);
    RunPage page;

    auto const page_where = build_runs_where(query, WithStatus::Yes, WithSurface::Yes, WithCursor::Yes);
    // One row more than the page holds is asked for, to learn whether another page follows without
    // a second query.
    auto rows = TRY(database.prepare("SELECT rowid, ts, json FROM runs" + page_where.clause +
                                     " ORDER BY ts DESC, rowid DESC LIMIT " + std::to_string(size + 1)));
    TRY(bind_values(rows, page_where));
    std::int64_t count = 0;
    while (TRY(rows.step()) == sqlite::Step::Row) {
        std::int64_t const rowid = TRY(rows.integer(0));
        std::int64_t const ts = TRY(rows.integer(1));
        std::string const json = TRY(rows.text(2));
        // With a size of 2 and three matching rows, the third ends the loop with count at 3 and
        // the cursor stays. With exactly two rows count stops at 2 and the cursor is dropped
        // below.
        if (++count > size)
            break;
        // The cursor is set before the record is parsed, so paging moves on even when the last row
        // of the page cannot be read.
        if (count == size)
            page.next = RunCursor{ts, rowid};
        // A row whose JSON does not parse is skipped but still counted, so a page may hold fewer
        // runs than its size and yet have a next one.
        if (auto record = parse_run_record(json))
            page.rows.push_back(std::move(*record));
    }
    // The cursor only stands when a run follows the page's last one.
    if (count <= size)
        page.next.reset();

    // The cursor is left out, so that the total covers the runs of every page and not just those
    // still to come.
    auto const count_where = build_runs_where(query, WithStatus::Yes, WithSurface::Yes, WithCursor::No);
    auto total = TRY(database.prepare("SELECT COUNT(*) FROM runs" + count_where.clause));
    TRY(bind_values(total, count_where));
    // COUNT(*) without grouping gives one row even for an empty table, so the step's outcome needs
    // no look.
    TRY(total.step());
    page.total = static_cast<std::uint32_t>(TRY(total.integer(0)));

    page.facets.status = TRY(query_run_facet(database, query, FacetColumn::Status));
    page.facets.surface = TRY(query_run_facet(database, query, FacetColumn::Surface));
    return page;
}

Result<RunPage> query_runs(AppEnv const& env, RunQuery query) {
    auto const base = TRY(base_workspace_dir(env));
    // The function may run twice, the second time on a rebuilt index, so it must leave the query
    // unchanged.
    return query_runs_index(base,
                            [&](sqlite::Database& database) { return query_run_page(database, query); });
}

} // namespace tamsu
