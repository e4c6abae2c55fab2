#pragma once

#include "core/runs_index/index_ingest.h"
#include "core/runs_index/runs_index_db.h"

#include <filesystem>
#include <utility>

namespace tamsu {

// Opens the runs index of `base`, brings it up to date with the logs and answers `query` on it. The
// index is a cache and the logs are the truth: one that SQLite finds damaged is set aside and
// rebuilt from the logs, once, instead of failing every later query. An ingest that fails for
// another reason, such as a full disk, leaves a read answerable: the page holds what was indexed
// before and says why it may lack the newest (`not_indexed`).
template <typename Query>
auto query_runs_index(std::filesystem::path const& base, Query const& query)
    -> decltype(query(std::declval<sqlite::Database&>())) {
    auto const attempt = [&]() -> decltype(query(std::declval<sqlite::Database&>())) {
        auto database = TRY(open_runs_index(base));
        auto ingested = ingest_run_logs(database, base);
        if (!ingested && runs_index_damaged(base))
            return ingested.error();
        auto answer = query(database);
        if constexpr (requires { answer->not_indexed; }) {
            if (answer && !ingested)
                answer->not_indexed = ingested.error().text();
        } else if (!ingested) {
            return ingested.error();
        }
        return answer;
    };
    auto answer = attempt();
    if (answer || !set_aside_damaged_runs_index(base))
        return answer;
    return attempt();
}

} // namespace tamsu
