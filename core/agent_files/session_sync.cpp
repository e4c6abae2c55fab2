/*
 * Mirrors agent sessions as JSON files in a folder and brings them back, by running the bundled
 * opencode program against the application's own data. An export captures the program's output,
 * hashes it and writes it to a file named after the session, skipping the write when the caller's
 * previous hash still matches. A session can also be exported as a copy whose ids are renewed
 * throughout. An import chooses a working folder, optionally deletes the stored session, and then
 * hands the mirror file to the program. Child processes run outside the mirror lock, which covers
 * only the check and write of the file.
 */
#include "core/agent_files/session_sync.h"

#include "core/config/agent_config_file.h"
#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"
#include "core/workspace/projects.h"
#include "tamsu/platform/environment.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// An export or import of one session; a child that hangs is ended rather than holding a worker.
constexpr auto sync_time_limit = 10min;

std::string folder_text(fs::path const& folder) {
    return platform_string_to_text(folder);
}

Result<void> create_folder(fs::path const& folder) {
    if (auto made = create_folders(folder); !made)
        return made.error().with_prefix("create " + folder_text(folder) + ": ");
    return {};
}

// Builds what the export, delete and import commands share: program and environment. Callers add
// the arguments and, for an import, the working folder.
Result<platform::ProcessOptions> sync_command(AppEnv const& env) {
    auto const executable = platform::find_sibling_exe("opencode");
    if (!executable)
        return Error("bundled OpenCode binary not found next to the executable");
    platform::ProcessOptions options;
    options.program = *executable;
    platform::Environment environment = platform::Environment::current();
    fs::path const runtime = runtime_dir(env);
    // The four XDG folders point into the runtime folder, so the child works on the application's
    // sessions and not on those of an opencode installation of the user's own. Everything else
    // starts from the current environment.
    environment.set("XDG_CONFIG_HOME", (runtime / "xdg-config").string());
    environment.set("XDG_DATA_HOME", (runtime / "xdg-data").string());
    environment.set("XDG_CACHE_HOME", (runtime / "xdg-cache").string());
    environment.set("XDG_STATE_HOME", (runtime / "xdg-state").string());
    char const* home = std::getenv("HOME");
    environment.set("HOME", home && is_valid_utf8(home) ? home : "");
    environment.set("PATH", platform::augmented_path_var());
    options.environment = std::move(environment);
    return options;
}

// Error output may hold bytes that are not UTF-8; the lossy decoding lets it go into an error
// message all the same.
std::string trimmed_error_output(std::string const& bytes) {
    return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

// Exports of one process never meet on a file: each goes through its own temporary name, and
// exports of the same session follow one another.
std::mutex& mirror_write_lock() {
    static std::mutex lock;
    return lock;
}

Result<void> write_mirror_file(fs::path const& path, std::string_view bytes) {
    auto const written = write_file_durably(path, bytes);
    if (!written)
        return Error("write " + folder_text(path) + ": " + written.error().text());
    return {};
}

// Expects `folder` to be canonical already, since only the project paths are resolved here. A
// project whose path no longer resolves is skipped, and an unreadable project list means no.
bool is_project_folder(AppEnv const& env, fs::path const& folder) {
    auto const projects = list_projects_core(env);
    if (!projects)
        return false;
    for (ProjectEntry const& project : *projects) {
        std::error_code error;
        fs::path const canonical = fs::canonical(project.path, error);
        if (!error && canonical == folder)
            return true;
    }
    return false;
}

// Compares whole path components, not characters: "/a/bc" is not within "/a/b", because "bc"
// differs from "b", while "/a/b/c" is. A path lies within itself. Both paths must be canonical, or
// links and ".." would mislead the comparison.
bool lies_within(fs::path const& path, fs::path const& root) {
    auto const [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)path_end;
    return root_end == root.end();
}

// The session's own folder when it may run there, else the base folder.
fs::path import_folder(AppEnv const& env, fs::path const& mirror_file, fs::path const& base) {
    auto const text = read_file(mirror_file);
    if (!text)
        return base;
    auto const document = parse_json(*text, DuplicateKeys::KeepLast);
    if (!document)
        return base;
    // A missing member yields null, which the string test below turns into the base folder.
    Json const& directory = document->value(Json::json_pointer("/info/directory"), Json());
    if (!directory.is_string())
        return base;
    std::error_code error;
    // Fails when the recorded folder does not exist on this computer, as can happen with a session
    // exported on another one; the import then runs in the base folder.
    fs::path const folder = fs::canonical(directory.get<std::string>(), error);
    if (error || !is_folder(folder))
        return base;
    fs::path const canonical_base = fs::canonical(base, error);
    if (!error && lies_within(folder, canonical_base))
        return folder;
    // Outside the base folder, only the exact folder of a listed project is accepted; a folder
    // below a project is not.
    return is_project_folder(env, folder) ? folder : base;
}

// The agent's ids are a prefix ("ses_", "msg_", "prt_"), twelve hexadecimal digits of time and
// random letters and digits; a short id is all tail.
constexpr std::size_t id_time_digits = 12;

// Keeps the prefix and the time digits and replaces the rest by as many random characters.
// "ses_0123456789abWXYZ" has prefix 4 and rest 16, so 16 characters are kept and 4 renewed.
// "ses_abc" has a rest of only 3, so just "ses_" is kept. An id with nothing after the prefix
// gains one character, so that it still changes.
std::string renewed_id(std::string const& id,
                       std::function<std::string(std::size_t length)> const& random_tail) {
    std::size_t const prefix = id.find('_') == std::string::npos ? 0 : id.find('_') + 1;
    std::size_t const rest = id.size() - prefix;
    std::size_t const kept = prefix + (rest > id_time_digits ? id_time_digits : 0);
    std::size_t const tail = id.size() - kept;
    return id.substr(0, kept) + random_tail(tail == 0 ? 1 : tail);
}

// Replaces a string only when the whole of it is a known id; an id quoted inside a longer text
// stays, and so do the names of object members. Walking the entire tree also catches references
// from one message or part to another.
void replace_ids(Json& value, std::map<std::string, std::string> const& renamed) {
    if (value.is_string()) {
        auto const found = renamed.find(value.get<std::string>());
        if (found != renamed.end())
            value = found->second;
    } else if (value.is_structured()) {
        for (Json& child : value)
            replace_ids(child, renamed);
    }
}

std::string random_letters(std::size_t length) {
    // Rounds up because random_hex is asked for units of two digits: a length of 5 asks for 3
    // units, and the 6 digits are cut to 5.
    return random_hex((length + 1) / 2).substr(0, length);
}

// For example, 12 seconds and 345678901 nanoseconds give 12345. Times before the epoch become 0,
// since the result is unsigned.
std::uint64_t modified_milliseconds(struct stat const& status) {
    std::int64_t const milliseconds =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

Result<std::string> exported_text(AppEnv const& env, std::string_view session_id, fs::path const& folder) {
    // Comes first because the id becomes a command argument here and a file name in the callers;
    // an id that passes holds no separator, dot or space.
    if (!is_session_id(session_id))
        return Error("not a session id: " + std::string(session_id));
    // Made before the program runs, so an unusable folder is reported without waiting for an
    // export.
    TRY(create_folder(folder));
    platform::ProcessOptions options = TRY(sync_command(env));
    options.arguments = {"export", std::string(session_id)};
    auto output = platform::run_captured(std::move(options), sync_time_limit);
    if (!output)
        return output.error().with_prefix("run opencode export: ");
    if (!output->status.success())
        return Error("opencode export " + std::string(session_id) + ": " +
                     trimmed_error_output(output->stderr_text));
    // A successful exit with blank output is still an error; otherwise an empty file could replace
    // a good mirror.
    if (is_blank(output->stdout_text))
        return Error("opencode export " + std::string(session_id) + " produced nothing");
    return std::move(output->stdout_text);
}

// Called under the mirror write lock.
Result<void> write_export(fs::path const& file, std::string_view bytes, SyncExportResult& result) {
    TRY(write_mirror_file(file, bytes));
    result.written = true;
    // Taken while no other export of this process can touch the file. A sync client may still
    // replace it at any moment; the time of our own write keeps its newer file from passing as ours.
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return Error("read " + folder_text(file) + ": " +
                     file_system_error(std::error_code(errno, std::generic_category())).text());
    result.modified = modified_milliseconds(status);
    return {};
}

} // namespace

// Accepts "ses_" followed by 1 to 124 ASCII letters or digits. "ses_a" is the shortest valid id;
// "ses_a.b" fails on the dot. The explicit ranges keep the locale out of the decision.
bool is_session_id(std::string_view text) {
    if (text.size() < 5 || text.size() > 128 || !text.starts_with("ses_"))
        return false;
    return std::ranges::all_of(text.substr(4), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

Json to_json(MirrorEntry const& entry) {
    Json json = Json::object();
    // This key is "session_id", whereas the export result below uses "sessionId"; readers of the
    // two objects depend on the respective spelling.
    json["session_id"] = entry.session_id;
    json["path"] = entry.path;
    json["modified"] = entry.modified;
    json["size"] = entry.size;
    return json;
}

Json to_json(SyncExportResult const& result) {
    Json json = Json::object();
    json["sessionId"] = result.session_id;
    json["path"] = result.path;
    json["hash"] = result.hash;
    json["written"] = result.written;
    // Without a write, no modification time was taken, so the member is left out rather than sent
    // with a meaningless value.
    if (result.written)
        json["modified"] = result.modified;
    return json;
}

// Hashes the session's content without its update time, so that two exports differing only in
// info.time.updated give the same hash. Parsing and writing it out compactly also removes
// differences in white space. Bytes that are not JSON are hashed as they are.
std::string export_content_hash(std::string_view bytes) {
    std::string canonical(bytes);
    if (auto document = parse_json(bytes, DuplicateKeys::KeepLast)) {
        Json* info = object_at(*document, "info");
        if (Json* time = info ? object_at(*info, "time") : nullptr)
            remove_member(*time, "updated");
        canonical = to_compact_json(*document);
    }
    // The multiplication wraps modulo 2^64, which is defined for unsigned numbers. Changing a
    // constant or the order of the two steps would change all hashes, and those remembered by
    // callers would no longer match.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char const byte : canonical) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    // Sixteen digits, padded with leading zeros, and the terminating null character.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

Result<void> check_mirror_writable(fs::path const& folder) {
    TRY(create_folder(folder));
    // Does not end in ".json", so list_mirror_sessions passes over a probe that could not be
    // removed.
    fs::path const probe = folder / ".vyd-sync-write-test";
    auto const written = write_file_durably(probe, "ok");
    if (!written)
        return Error("write to " + folder_text(folder) + ": " + written.error().text());
    std::error_code ignored;
    fs::remove(probe, ignored);
    return {};
}

Result<std::vector<MirrorEntry>> list_mirror_sessions(fs::path const& folder) {
    std::vector<MirrorEntry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    // A folder that does not exist yet is an empty mirror, not an error.
    if (error == std::errc::no_such_file_or_directory)
        return entries;
    if (error)
        return Error("read " + folder_text(folder) + ": " + file_system_error(error).text());
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error)
            break;
        std::string const name = listing->path().filename().string();
        if (!name.ends_with(".json"))
            continue;
        std::string const stem = name.substr(0, name.size() - 5);
        struct stat status {};
        // Skips files that are not named after a session and files that vanish between listing and
        // lstat. Like write_export, this uses lstat, so the times reported by a listing and by an
        // export can be compared.
        if (!is_session_id(stem) || ::lstat(listing->path().c_str(), &status) != 0)
            continue;
        entries.push_back({stem, folder_text(folder / name), modified_milliseconds(status),
                           static_cast<std::uint64_t>(status.st_size)});
    }
    // A directory is listed in no particular order; sorting gives callers a stable one.
    std::ranges::sort(entries, {}, &MirrorEntry::session_id);
    return entries;
}

Result<SyncExportResult> export_session(AppEnv const& env, std::string_view session_id,
                                        fs::path const& folder,
                                        std::optional<std::string_view> previous_hash) {
    std::string const exported = TRY(exported_text(env, session_id, folder));
    fs::path const file = folder / (std::string(session_id) + ".json");
    SyncExportResult result{std::string(session_id), folder_text(file), export_content_hash(exported)};
    // Taken only after the program has finished, so a slow export does not hold up the writes of
    // others.
    std::lock_guard lock(mirror_write_lock());
    // The file must also still exist: a deleted mirror file is written again even though the
    // session has not changed. On this path neither `written` nor `modified` is set.
    if (previous_hash && *previous_hash == result.hash && fs::exists(file))
        return result;
    TRY(write_export(file, exported, result));
    return result;
}

// Writes a copy of the session under a new id and leaves the stored session as it is. There is no
// previous hash to compare, since the new random tails change the content each time.
Result<SyncExportResult> export_session_as_new(AppEnv const& env, std::string_view session_id,
                                               fs::path const& folder) {
    std::string const exported = TRY(exported_text(env, session_id, folder));
    Json document = TRY(parse_json(exported, DuplicateKeys::KeepLast));
    std::string const new_id = TRY(renew_export_ids(document, random_letters));
    std::string const renewed = to_compact_json(document);
    fs::path const file = folder / (new_id + ".json");
    // The hash is taken from the renewed text, the bytes that go into the file, and not from what
    // the program printed.
    SyncExportResult result{new_id, folder_text(file), export_content_hash(renewed)};
    std::lock_guard lock(mirror_write_lock());
    TRY(write_export(file, renewed, result));
    return result;
}

// Works in two passes: it first collects a new id for the session and for each message and part,
// then replaces them all over the document. Replacing while collecting would miss references to
// ids that come later. `random_tail` gets the wanted length and supplies the new characters.
Result<std::string> renew_export_ids(Json& document,
                                     std::function<std::string(std::size_t length)> const& random_tail) {
    // The test with contains comes first because operator[] on a non-const object would add a
    // missing member. The same goes for "messages", "info" and "parts" below.
    Json const* session = document.is_object() && document.contains("info") ? &document["info"] : nullptr;
    if (session == nullptr || !session->is_object() || !session->contains("id") ||
        !(*session)["id"].is_string())
        return Error("the export names no session");
    std::map<std::string, std::string> renamed;
    auto const renew = [&](Json const& id) {
        if (id.is_string() && !renamed.contains(id.get<std::string>()))
            renamed.emplace(id.get<std::string>(), renewed_id(id.get<std::string>(), random_tail));
    };
    renew((*session)["id"]);
    if (document.contains("messages") && document["messages"].is_array()) {
        for (Json const& message : document["messages"]) {
            if (!message.is_object())
                continue;
            if (message.contains("info") && message["info"].is_object())
                renew(message["info"].value("id", Json()));
            if (message.contains("parts") && message["parts"].is_array())
                for (Json const& part : message["parts"])
                    if (part.is_object())
                        renew(part.value("id", Json()));
        }
    }
    // Must be read before replace_ids: `session` points into the document, and afterwards its id
    // is the new one, which is not a key of the map.
    std::string const new_id = renamed.at((*session)["id"].get<std::string>());
    replace_ids(document, renamed);
    return new_id;
}

// Checks the id and the file before it builds a command, so a wrong call changes nothing. `folder`
// should be absolute, because the child resolves the file's path from its own working folder.
Result<void> import_session(AppEnv const& env, fs::path const& folder, std::string_view session_id,
                            bool replace) {
    if (!is_session_id(session_id))
        return Error("not a session id: " + std::string(session_id));
    fs::path const file = folder / (std::string(session_id) + ".json");
    std::error_code error;
    if (!fs::exists(file, error))
        return Error("no such file: " + folder_text(file));
    platform::ProcessOptions options = TRY(sync_command(env));
    fs::path const base = TRY(base_workspace_dir(env));
    options.working_dir = import_folder(env, file, base);

    if (replace) {
        // A copy, because run_captured takes its options by move and the import below needs the
        // same program, environment and working folder.
        platform::ProcessOptions removal = options;
        removal.arguments = {"session", "delete", std::string(session_id)};
        auto const removed = platform::run_captured(std::move(removal), sync_time_limit);
        if (!removed)
            return removed.error().with_prefix("run opencode session delete: ");
        // A failed deletion ends the call here, so the import never runs on top of a session that
        // was meant to be replaced.
        if (!removed->status.success())
            return Error("opencode session delete " + std::string(session_id) + ": " +
                         trimmed_error_output(removed->stderr_text));
    }
    options.arguments = {"import", file.string()};
    auto const output = platform::run_captured(std::move(options), sync_time_limit);
    if (!output)
        return output.error().with_prefix("run opencode import: ");
    if (!output->status.success())
        return Error("opencode import " + folder_text(file) + ": " +
                     trimmed_error_output(output->stderr_text));
    return {};
}

} // namespace tamsu
