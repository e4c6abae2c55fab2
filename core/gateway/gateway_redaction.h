#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// Takes the secrets out of what the gateway relays before it leaves the machine: configuration,
// messages and their errors, events, and its own answers. It fails closed: what is not known to be
// safe goes.
// - Members whose name, lower-cased and without separators, holds "key", "secret", "token",
//   "password", "auth", "credential" or "license" lose their values; a message's "tokens" (the
//   counts of its usage) are kept.
// - Sections that hold a program's environment or a request's extras ("env", "environment",
//   "headers", "options", "initialization", "body", and a provider error's echoed headers) keep
//   their member names only; a provider's echoed response body goes whole. Question options, a
//   list, are read as any list.
// - Texts are read for what they mean: an address's user information, query values whose names or
//   values look like keys, path segments that look like keys and fragments that are no plain
//   anchor; a command's secret flags and their values ("--token X", "--license X", "--user a:b",
//   "KEY=value"; in a command also "-p X", "-pX" and "-uadmin:X"), in one text or as the elements
//   of a list; an "Authorization: ..." line or "Bearer X"; and words shaped as keys of the
//   well-known kinds ("sk-...", "ghp_...").
// Each removed value becomes "__redacted__". The rules, as the JSON walk (json_redactor.h) asks them:

namespace redaction {

inline constexpr std::string_view marker = "__redacted__";

// How a member's texts read: as prose, or as a command line, where short flags carry secrets too.
enum class Context { Text, Command };
enum class ValueKind { Object, Array, Other };
// What becomes of a member's value: it is walked, replaced whole, or (a section) keeps its member
// names with every value replaced.
enum class Treatment { Walk, Replace, ReplaceMembers };
struct MemberTreatment {
    Treatment treatment;
    Context context;
};
MemberTreatment member_treatment(std::string_view name, ValueKind kind);

// A text with its secrets replaced, appended to `out`.
void redact_text_into(std::string_view text, Context context, std::string& out);
// A text of a list, as a command's words: a secret flag's value is the next element, so
// `secret_next` carries what one element says of the next (a non-text element resets it).
void redact_list_word_into(std::string_view word, Context context, bool& secret_next, std::string& out);

} // namespace redaction

// Whether the agent server's answer on that path (decoded) goes to the client as it comes: the
// workspace's files and searches in them, which the token reads anyway and which may be large.
bool answer_passes_unredacted(std::string_view decoded_path);

// Whether an answer of that content type is JSON, and so redacted; an absent one counts as JSON.
bool is_json_content_type(std::string_view content_type);

} // namespace tamsu
