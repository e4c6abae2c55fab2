/*
 * Reads token usage out of the JSONL session logs that Claude Code and Codex write, and prices
 * each turn. collect_jsonl_files finds the logs, and a reader for each format goes through a file
 * line by line, drops lines that carry no usage and removes repeated reports of the same tokens.
 * Both readers first gather the whole file, because a later line can change what an earlier one
 * counts for. Lines that do not parse or lack a needed member are passed over, so a damaged line
 * does not cost the rest of the file.
 */
#include "core/usage/agent_logs.h"

#include "core/usage/log_line_reader.h"
#include "core/usage/turn_pricing.h"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_map>

namespace tamsu {

namespace {

constexpr int deepest_folder = 8;

std::optional<std::string> string_member(Json const& object, char const* name) {
    Json const* value = member_at(object, name);
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// A count as the logs write it: a non-negative JSON integer, anything else 0.
std::uint64_t count_member(Json const& object, char const* name) {
    Json const* value = member_at(object, name);
    if (value == nullptr)
        return 0;
    // The parser stores a non-negative integer as unsigned, so this is the usual case; the next
    // one covers a non-negative value held as signed. A fraction such as 12.5, a negative number
    // or a string counts as 0.
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return 0;
}

std::optional<std::int64_t> signed_integer_member(Json const& object, char const* name) {
    Json const* value = member_at(object, name);
    if (value == nullptr)
        return std::nullopt;
    // Must come before the test for integers in general, which is also true for unsigned values: a
    // number above the int64 maximum would then be converted to a wrong one instead of giving
    // none.
    if (value->is_number_unsigned()) {
        auto const number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

// Log lines of other programs: a repeated key keeps its last value, as their own readers do.
std::optional<Json> parse_log_line(std::string_view line) {
    // Without exceptions a malformed line, such as one still being written, comes back as a
    // discarded value and is skipped.
    Json parsed = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

// Whether a Codex line may be one of the three kinds the reader looks at. Most lines are
// messages and tool output: skipping them unparsed keeps the scan bound by reading.
bool may_be_codex_usage_line(std::string_view line) {
    // "token_count" is the type of the payload in an "event_msg" line, the other two are types of
    // the line itself. The words may also turn up in ordinary text; such lines are parsed and then
    // rejected by their type.
    for (std::string_view kind : {"token_count", "token_usage_record", "turn_context"})
        if (line.find(kind) != std::string_view::npos)
            return true;
    return false;
}

std::optional<std::int64_t> line_time(Json const& line) {
    auto const text = string_member(line, "timestamp");
    return text ? parse_usage_timestamp(*text) : std::nullopt;
}

// The Claude Code key of a turn: the message and request ids together, else what there is.
std::optional<std::string> claude_turn_key(Json const& line, Json const& message) {
    // Message id "m1" with request id "r1" gives "m1:r1". A request id alone is not used: the
    // line's uuid is tried instead, and with neither there is no key, so the turn is never merged
    // with another.
    auto const message_id = string_member(message, "id");
    auto const request_id = string_member(line, "requestId");
    if (message_id && request_id)
        return *message_id + ":" + *request_id;
    if (message_id)
        return "msg:" + *message_id;
    if (auto const uuid = string_member(line, "uuid"))
        return "uuid:" + *uuid;
    return std::nullopt;
}

} // namespace

// Adds to the files already in the list, in whatever order the system returns the entries. A
// folder that cannot be opened adds nothing and raises no error. Started at depth 0, it reads
// folders down to eight levels below the first.
void collect_jsonl_files(std::filesystem::path const& folder, int depth,
                         std::vector<std::filesystem::path>& files) {
    if (depth > deepest_folder)
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        // symlink_status looks at the link itself, so links are skipped and not followed. That
        // rules out endless loops through linked folders and files found twice through a link.
        auto const status = entry.symlink_status(error);
        if (error || std::filesystem::is_symlink(status))
            continue;
        if (std::filesystem::is_directory(status))
            collect_jsonl_files(entry.path(), depth + 1, files);
        else if (std::filesystem::is_regular_file(status) && entry.path().extension() == ".jsonl")
            files.push_back(entry.path());
    }
}

std::optional<ClaudeTurn> read_claude_usage_line(std::string_view line) {
    // Most lines are user messages and tool output: skip them before paying for a parse.
    if (line.find("assistant") == std::string_view::npos)
        return std::nullopt;
    auto const parsed = parse_log_line(line);
    // An absent type also differs from "assistant", so this one comparison covers both cases.
    if (!parsed || string_member(*parsed, "type") != "assistant")
        return std::nullopt;
    auto const time = line_time(*parsed);
    if (!time)
        return std::nullopt;
    Json const* message = member_at(*parsed, "message");
    if (message == nullptr || !message->is_object())
        return std::nullopt;
    Json const* usage = member_at(*message, "usage");
    if (usage == nullptr)
        return std::nullopt;

    ClaudeTurn turn;
    turn.time_ms = *time;
    turn.input = count_member(*usage, "input_tokens");
    turn.output = count_member(*usage, "output_tokens");
    turn.cache_read = count_member(*usage, "cache_read_input_tokens");
    turn.cache_creation = count_member(*usage, "cache_creation_input_tokens");
    // The one-hour tokens are part of all cache creation tokens and are capped to that: with 100
    // in total and 250 stated for one hour, 100 is kept.
    if (Json const* creation = member_at(*usage, "cache_creation"))
        turn.cache_creation_1h =
            std::min(count_member(*creation, "ephemeral_1h_input_tokens"), turn.cache_creation);
    // The one-hour count needs no test of its own, since it cannot exceed cache_creation.
    if (turn.input == 0 && turn.output == 0 && turn.cache_read == 0 && turn.cache_creation == 0)
        return std::nullopt;
    turn.key = claude_turn_key(*parsed, *message);
    turn.model = string_member(*message, "model");
    return turn;
}

// Works in two passes: the first merges repeated lines of a turn, the second prices the result.
// Pricing while reading would use counts that a later line may still raise.
ClaudeFileUsage read_claude_usage_file(std::filesystem::path const& file, ModelPrices const& prices) {
    std::vector<ClaudeTurn> turns;
    // Holds positions and not pointers, because turns may move its elements when it grows.
    std::unordered_map<std::string, std::size_t> position_of_key;
    ClaudeFileUsage usage;
    usage.skipped_lines = for_each_log_line(file, [&](std::string_view line) {
        auto turn = read_claude_usage_line(line);
        if (!turn)
            return;
        if (turn->key) {
            // turns.size() is the position this turn gets from the push_back below, so nothing may
            // be added to turns in between.
            auto const [known, added] = position_of_key.try_emplace(*turn->key, turns.size());
            if (!added) {
                // Claude Code writes a streamed turn again as it grows: keep the largest counts.
                ClaudeTurn& earlier = turns[known->second];
                // Each count is raised on its own: output 10 and later 250 under one key make one
                // turn with 250, not 260. The time and model of the first line stay. Taking the
                // maximum of both also keeps the one-hour part within cache_creation.
                earlier.input = std::max(earlier.input, turn->input);
                earlier.output = std::max(earlier.output, turn->output);
                earlier.cache_read = std::max(earlier.cache_read, turn->cache_read);
                earlier.cache_creation = std::max(earlier.cache_creation, turn->cache_creation);
                earlier.cache_creation_1h = std::max(earlier.cache_creation_1h, turn->cache_creation_1h);
                return;
            }
        }
        turns.push_back(std::move(*turn));
    });

    usage.turns.reserve(turns.size());
    for (auto const& turn : turns) {
        // The view points into the turn, which stays in place until the loop is done.
        auto const model = turn.model ? std::optional<std::string_view>(*turn.model) : std::nullopt;
        usage.turns.push_back({price_claude_turn(prices, model, turn.input, turn.output, turn.cache_read,
                                                 turn.cache_creation, turn.cache_creation_1h),
                               turn.time_ms, turn.input, turn.output, turn.cache_read, turn.cache_creation});
    }
    return usage;
}

// The input count includes the cached tokens, and the turn stores them apart: input 1000 with 800
// cached becomes 200 and 800. The minimum keeps the unsigned subtraction from wrapping: with 1200
// cached it becomes 0 and 1000.
std::optional<PricedTurn> read_codex_token_count(ModelPrices const& prices, std::int64_t time_ms,
                                                 Json const& usage, std::optional<std::string_view> model) {
    std::uint64_t const input = count_member(usage, "input_tokens");
    std::uint64_t const cached = count_member(usage, "cached_input_tokens");
    std::uint64_t const output = count_member(usage, "output_tokens");
    std::uint64_t const cache_write = count_member(usage, "cache_write_input_tokens");
    if (input == 0 && output == 0)
        return std::nullopt;
    return PricedTurn{price_codex_turn(prices, model, input, cached, output),
                      time_ms,
                      input - std::min(input, cached),
                      output,
                      std::min(input, cached),
                      cache_write};
}

// Only used_percent is required. Without it there is no window, while a missing window_minutes
// reads as 0 and a missing resets_at stays empty.
std::optional<RateWindow> read_rate_window(char const* name, Json const& rate_limits, std::int64_t time_ms,
                                           std::optional<std::string> const& plan_type) {
    Json const* window = member_at(rate_limits, name);
    if (window == nullptr)
        return std::nullopt;
    Json const* used = member_at(*window, "used_percent");
    if (used == nullptr || !used->is_number())
        return std::nullopt;
    RateWindow read;
    read.used_percent = used->get<double>();
    read.window_minutes = count_member(*window, "window_minutes");
    read.resets_at = signed_integer_member(*window, "resets_at");
    // The limits are as old as the log line that reported them, so its time is kept with them.
    read.as_of_ms = time_ms;
    read.plan_type = plan_type;
    return read;
}

std::vector<RateWindow> read_codex_rate_limits(Json const& payload, std::int64_t time_ms) {
    Json const* rate_limits = member_at(payload, "rate_limits");
    if (rate_limits == nullptr)
        return {};
    auto const plan_type = string_member(*rate_limits, "plan_type");
    std::vector<RateWindow> windows;
    // Either window may be missing without affecting the other. Those found all carry the same
    // time, which is why the file reader can judge a snapshot's age by its first window.
    for (char const* name : {"primary", "secondary"})
        if (auto window = read_rate_window(name, *rate_limits, time_ms, plan_type))
            windows.push_back(std::move(*window));
    return windows;
}

CodexFileUsage read_codex_usage_file(std::filesystem::path const& file, ModelPrices const& prices) {
    // The model is named in "turn_context" lines and holds for the usage lines after it until
    // another is named. Usage before the first such line has no model.
    std::optional<std::string> model;
    // Records and events are kept apart because which events count is known only after the whole
    // file is read.
    std::vector<PricedTurn> records;
    std::vector<PricedTurn> events;
    std::set<std::string, std::less<>> seen_responses;
    std::optional<std::int64_t> earliest_record;
    std::vector<RateWindow> snapshot;

    // Gives a view of the model as it stands at the moment of the call. It must be used at once,
    // since the next "turn_context" line replaces the string behind it.
    auto const current_model = [&model] {
        return model ? std::optional<std::string_view>(*model) : std::nullopt;
    };
    std::uint64_t const skipped_lines = for_each_log_line(file, [&](std::string_view line) {
        if (!may_be_codex_usage_line(line))
            return;
        auto const parsed = parse_log_line(line);
        if (!parsed)
            return;
        auto const type = string_member(*parsed, "type");
        if (!type)
            return;
        Json const* payload = member_at(*parsed, "payload");
        auto const time = line_time(*parsed);

        if (*type == "event_msg") {
            if (payload == nullptr || !time || string_member(*payload, "type") != "token_count")
                return;
            // The limits are read before the token counts, so an event without usage information
            // still updates them.
            auto windows = read_codex_rate_limits(*payload, *time);
            // A newer snapshot replaces the old one whole, and at equal times the later line wins.
            // An event with an older time, or one without any window, leaves it as it is.
            if (!windows.empty() && (snapshot.empty() || snapshot.front().as_of_ms <= *time))
                snapshot = std::move(windows);
            Json const* info = member_at(*payload, "info");
            Json const* last = info != nullptr ? member_at(*info, "last_token_usage") : nullptr;
            if (last != nullptr)
                if (auto turn = read_codex_token_count(prices, *time, *last, current_model()))
                    events.push_back(*turn);
        } else if (*type == "token_usage_record") {
            if (payload == nullptr || !time)
                return;
            // Taken before the checks for repeats and usage, so even a record that adds no turn
            // marks the time from which events are ignored.
            earliest_record = earliest_record ? std::min(*earliest_record, *time) : *time;
            // A response id seen before means the same tokens again, so the record is dropped.
            // Records without an id cannot be compared and are all counted.
            if (auto const response = string_member(*payload, "response_id"))
                if (!seen_responses.insert(*response).second)
                    return;
            if (Json const* usage = member_at(*payload, "usage"))
                if (auto turn = read_codex_token_count(prices, *time, *usage, current_model()))
                    records.push_back(*turn);
        } else if (*type == "turn_context") {
            // A line that names no model leaves the earlier one in force.
            if (payload != nullptr)
                if (auto named = string_member(*payload, "model"))
                    model = std::move(named);
        }
    });

    // Newer Codex writes one record per response beside its events; the events from then on
    // would count the same tokens twice.
    CodexFileUsage usage{std::move(records), std::move(snapshot), skipped_lines};
    // With the earliest record at 5000, an event at 4000 is kept and those at 5000 or later are
    // dropped. Without records every event counts. The kept events follow the records, so the
    // turns are not in order of time.
    for (auto const& event : events)
        if (!earliest_record || event.time_ms < *earliest_record)
            usage.turns.push_back(event);
    return usage;
}

} // namespace tamsu
