#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The agent server's configuration file in the runtime profile: opencode.jsonc when that entry
// exists, else opencode.json. Checked anew at every call.
std::filesystem::path opencode_config_path(AppEnv const& env);

// Held by every read-edit-write of the configuration file (the settings, the launch's editors), so
// that edits made at the same time each start from the other's result instead of undoing it.
std::mutex& agent_config_lock();

// The root object of a configuration text. Strict JSON first; only when that fails are comments
// and trailing commas removed and the text read again. A duplicate key keeps its first place and
// its last value. An empty or blank text is an empty object.
Result<Json> parse_agent_config(std::string_view text);

// The canonical text of a root: two blanks of indent, ": " after names, raw UTF-8, no final
// line end.
std::string config_to_text(Json const& root);

// The root for an editor, or nothing after writing the one line that tells the user the file is
// left alone.
std::optional<Json> parse_for_editor(std::string_view text);

// Writes the standard-error line for a configuration text that does not parse.
void report_unreadable_config(Error const& error);

// Member order rules of configuration objects: setting a member keeps its place or appends it
// (Json's own operator[] does that), removing one moves the object's last member into its place.
void remove_member(Json& object, std::string_view name);

// The member `name` of `object` as an object: appended when missing, replaced in its place by an
// empty object when it holds another kind of value.
Json& object_member(Json& object, std::string_view name);

// The same for an array member.
Json& array_member(Json& object, std::string_view name);

// Whether `object` is an object that holds a member `name`.
bool has_member(Json const& object, std::string_view name);

} // namespace tamsu
