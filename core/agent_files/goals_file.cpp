/*
 * Reads and changes the goals that are stored per agent session in goals.json. Both public
 * operations take the lock, read the whole document, work on its "goals" object in place and write
 * the whole document back, so members they do not touch survive. Old history types are converted
 * on each of these passes. Reading a goal tolerates a failed write, while changing one reports it.
 */
#include "core/agent_files/goals_file.h"

#include "core/config/agent_config_file.h"
#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/utf8.h"

#include <chrono>
#include <mutex>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

// Every read-change-write of the file by this process runs under this lock, so that two commands
// at once never lose each other's change. The plugin in the agent server writes the file too;
// between it and us the later writer wins, and the rename keeps each version whole.
std::mutex& goals_lock() {
    // Created on first use, which C++ makes safe between threads, and shared by all callers in the
    // process. It is not recursive: a function that holds it must not call goal_state_of or
    // update_goal.
    static std::mutex lock;
    return lock;
}

Json new_document() {
    Json document = Json::object();
    document["version"] = 1;
    document["goals"] = Json::object();
    return document;
}

// Only a file that is not there yields a fresh document. A damaged or unreadable one is an error,
// since a fresh document in its place would let the next write wipe the stored goals.
Result<Json> read_goals_file(fs::path const& path) {
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found)
        return new_document();
    auto text = read_file(path);
    if (!text)
        return text.error().with_prefix("goals.json unreadable: ");
    if (!is_valid_utf8(*text))
        return Error("goals.json unreadable: the file is not UTF-8 text");
    auto document = parse_json(*text, DuplicateKeys::KeepLast);
    if (!document)
        return document.error().with_prefix("goals.json unreadable: ");
    return std::move(*document);
}

Result<void> write_goals_file(fs::path const& path, Json const& document) {
    return write_file_atomic(path, to_compact_json(document));
}

// The result points into `document`, so changes made through it are part of what is written later.
// It must not be used after the document is moved or replaced; callers check it for null.
Json* goals_of(Json& document) {
    return object_at(document, "goals");
}

Result<std::uint64_t> now_in_seconds() {
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A negative count would turn into a huge number in the unsigned conversion below.
    if (since_epoch.count() < 0)
        return Error("the system clock is before the Unix epoch");
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

} // namespace

fs::path goals_file_path(AppEnv const& env) {
    return runtime_xdg_data_dir(env) / "opencode-goal-plugin" / "goals.json";
}

// Walks the goals and changes their entries in place, passing over whatever lacks the expected
// shape. Types already converted match neither test, so a second run answers false and causes no
// further write.
bool normalize_goal_history(Json& goals) {
    bool changed = false;
    for (auto& goal : goals) {
        if (!goal.is_object())
            continue;
        auto const history = goal.find("history");
        if (history == goal.end() || !history->is_array())
            continue;
        for (auto& entry : *history) {
            if (!entry.is_object())
                continue;
            auto const type = entry.find("type");
            if (type == entry.end() || !type->is_string())
                continue;
            if (*type == "pause") {
                *type = "paused";
                changed = true;
            } else if (*type == "resume") {
                *type = "resumed";
                changed = true;
            }
        }
    }
    return changed;
}

Result<Json> goal_state_of(AppEnv const& env, std::string_view session_id) {
    std::lock_guard lock(goals_lock());
    fs::path const path = goals_file_path(env);
    Json document = TRY(read_goals_file(path));
    Json* goals = goals_of(document);
    if (!goals)
        return nullptr;
    // A failed rewrite only postpones the new form; the answer shows it anyway.
    if (normalize_goal_history(*goals))
        (void)write_goals_file(path, document);
    // Looked up after the conversion, so the answer carries the new types. The goal is copied out,
    // as the document ends with this call.
    auto const found = goals->find(session_id);
    return found == goals->end() ? Json(nullptr) : *found;
}

Result<Json> update_goal(AppEnv const& env, std::string_view session_id, std::string_view action) {
    std::lock_guard lock(goals_lock());
    fs::path const path = goals_file_path(env);
    Json document = TRY(read_goals_file(path));
    Json* goals = goals_of(document);
    if (!goals)
        return Error("no goals recorded");
    // Taken before the first change, so a clock error leaves the file as it was. The one value
    // also keeps "updatedAt" and the history entry's "timestamp" equal.
    std::uint64_t const now = TRY(now_in_seconds());

    Json answer = nullptr;
    if (action == "clear") {
        remove_member(*goals, session_id);
    } else if (action == "pause" || action == "resume") {
        bool const pause = action == "pause";
        auto const found = goals->find(session_id);
        if (found == goals->end() || !found->is_object())
            return Error("no goal for this session");
        Json& goal = *found;
        goal["status"] = pause ? "paused" : "active";
        goal["updatedAt"] = now;
        // A goal without a history array still changes its status but gets no entry; no array is
        // created for it. Pausing at second 5000, for example, sets status "paused" and updatedAt
        // 5000 and appends an entry of type "paused" with timestamp 5000.
        if (auto history = goal.find("history"); history != goal.end() && history->is_array()) {
            Json entry = Json::object();
            entry["type"] = pause ? "paused" : "resumed";
            entry["detail"] = pause ? "Paused from the app." : "Resumed from the app.";
            entry["timestamp"] = now;
            history->push_back(std::move(entry));
        }
        answer = goal;
    } else {
        return Error("unknown goal action: " + std::string(action));
    }
    normalize_goal_history(*goals);
    // The answer is given only once the change is on disk; a failed write returns its error
    // instead.
    TRY(write_goals_file(path, document));
    return answer;
}

} // namespace tamsu
