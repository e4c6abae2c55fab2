#pragma once

#include "core/gateway/gateway_redaction.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Redacts a JSON text as it passes, by the rules of gateway_redaction.h, in one walk over its
// bytes: each value goes on, redacted and compact, as soon as it is read, and only a token still
// open (a long string) is held. It fails closed: from the first byte that is no JSON, or a token
// past the bound, nothing more goes, and what went before holds no secret. Numbers go as they were
// written, and a name given twice goes twice (both redacted alike).
class JsonRedactor {
  public:
    explicit JsonRedactor(std::size_t max_token = 32 * 1024 * 1024) : m_max_token(max_token) {}

    // Takes the text's next bytes and appends what may go on now to `out`; false once the text is
    // known to be no JSON or to hold too long a token, and for every call after that.
    bool take(std::string_view bytes, std::string& out);
    // Whether the text, now ended, was one whole JSON value; appends what was held to `out`.
    bool finish(std::string& out);

  private:
    enum class Expect { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd, Nothing };
    struct Frame {
        bool object = false;
        // Nothing of it goes on: it stands inside a value replaced whole.
        bool hidden = false;
        // A section: each member's value is replaced whole.
        bool replace_members = false;
        redaction::Context context = redaction::Context::Text;
        bool secret_next = false;
        std::size_t count = 0;
        std::string key;
    };
    struct Treated {
        redaction::Treatment treatment;
        redaction::Context context;
    };

    // Walks `in` from `at`; where it stopped (the start of a token it cannot finish yet).
    std::size_t walk(std::string_view in, std::size_t at, bool ended, std::string& out);
    Treated treatment_of(redaction::ValueKind kind) const;
    bool start_value(std::string_view in, std::size_t& at, bool ended, std::string& out);
    bool end_value();
    // An element of a list is parted from the one before it; a member, at its name.
    void separate(std::string& out);
    // The string starting at `at` (its quote) decoded into `m_text` when it had escapes; its end,
    // or npos when it is not complete yet (m_failed tells a bad one).
    std::size_t read_string(std::string_view in, std::size_t at, bool& escaped);
    void put_string(std::string_view raw, bool escaped, bool list_word, redaction::Context context,
                    std::string& out);

    std::size_t m_max_token;
    std::vector<Frame> m_frames;
    Expect m_expect = Expect::Value;
    bool m_failed = false;
    // The bytes of a token not finished yet, and how far into them a string was already scanned.
    std::string m_held;
    std::size_t m_scanned = 0;
    bool m_scanned_escape = false;
    std::string m_text;
    std::string m_redacted;
};

// The JSON body redacted and written compactly, or nothing when it is no JSON.
std::optional<std::string> redacted_json(std::string_view body);
// The same, as "{}" when it is no JSON.
std::string redacted_json_body(std::string_view body);

} // namespace tamsu
