#pragma once

#include "core/environment/app_env.h"
#include "core/runs/run_record.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tamsu {

// Filtered, faceted and keyset-paged questions about the runs of every registered workspace.

struct RunQuery {
    std::optional<std::string> search;
    std::optional<std::string> status;
    std::optional<std::string> surface;
    std::optional<std::string> session_id;
    std::optional<std::string> run_id;
    std::optional<std::int64_t> since_ts;
    std::optional<std::int64_t> before_ts;
    std::optional<std::int64_t> before_rowid;
    std::optional<std::uint32_t> limit;
};

struct RunFacet {
    std::string value;
    std::uint32_t count = 0;
};

struct RunFacets {
    std::vector<RunFacet> status;
    std::vector<RunFacet> surface;
};

// Where the next page starts: the ts and rowid of the last run of this one.
struct RunCursor {
    std::int64_t ts = 0;
    std::int64_t rowid = 0;
};

struct RunPage {
    std::vector<RunRecord> rows;
    std::uint32_t total = 0;
    RunFacets facets;
    std::optional<RunCursor> next;
    // Why the newest runs may be missing: the logs could not be read into the index just now.
    std::optional<std::string> not_indexed;
};

// The query from a JSON value (object or array form), or the decoder's text.
Result<RunQuery> read_run_query(Json const& value);
// The same from a JSON text, which must hold one value with no key given twice.
Result<RunQuery> parse_run_query_text(std::string_view text);

Json run_page_value(RunPage const& page);
// Appends the page's compact JSON.
void write_run_page(RunPage const& page, std::string& out);

// Opens the index of the base folder, brings it up to date and runs the query.
Result<RunPage> query_runs(AppEnv const& env, RunQuery query);
Result<RunPage> query_run_page(sqlite::Database& database, RunQuery const& query);

enum class WithStatus { No, Yes };
enum class WithSurface { No, Yes };
enum class WithCursor { No, Yes };

// A WHERE clause (empty, or " WHERE " and its parts) and the values for its placeholders.
struct RunsWhere {
    std::string clause;
    std::vector<std::variant<std::string, std::int64_t>> values;
};
RunsWhere build_runs_where(RunQuery const& query, WithStatus status, WithSurface surface, WithCursor cursor);

enum class FacetColumn { Status, Surface };
Result<std::vector<RunFacet>> query_run_facet(sqlite::Database& database, RunQuery const& query,
                                              FacetColumn column);

} // namespace tamsu
