/*
 * Reads JSON that may arrive in pieces, checks its grammar and writes it out without white space,
 * with secret values replaced or redacted. One loop walks each piece, driven by what may come next
 * and by a stack of frames for the open containers. A string, number or word cut off by the end of
 * a piece is held back from its first byte and written only once it is complete. A failure is
 * final, and what was written before it is only part of a document. Finishing settles a held
 * number or word and tells whether the document was complete.
 */
#include "core/gateway/json_redactor.h"

#include "core/support/byte_scan.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>

namespace tamsu {

using redaction::Context;
using redaction::Treatment;
using redaction::ValueKind;

namespace {

// As deep as the JSON reader goes.
constexpr std::size_t max_depth = 1000;

// What a string's scan stops at: its quote, an escape, a control character or the start of a
// multi-byte character.
constexpr auto string_stops = [](ByteBlock const& bytes) -> ByteMask {
    return (bytes == '"') | (bytes == '\\') | (bytes < 0x20) | (bytes >= 0x80);
};

bool is_white_space(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// Only gathers the bytes of a token; their order is judged later. "1-2" is gathered whole and then
// refused by is_json_number.
bool is_number_byte(char character) {
    return (character >= '0' && character <= '9') || character == '-' || character == '+' ||
           character == '.' || character == 'e' || character == 'E';
}

bool is_digit(char character) {
    return character >= '0' && character <= '9';
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view text) {
    std::size_t at = 0;
    auto const digits = [&] {
        std::size_t const from = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        return at > from;
    };
    if (at < text.size() && text[at] == '-')
        ++at;
    // A leading zero stands alone: for "01" the position stays at 1, neither a fraction nor an
    // exponent follows, and the final comparison with the size fails.
    if (at < text.size() && text[at] == '0')
        ++at;
    else if (!digits())
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits())
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits())
            return false;
    }
    return at == text.size();
}

// Reads the first four characters and ignores what follows, so callers may pass the whole rest of
// a string. Nothing comes back for fewer than four or for a character that is not a hex digit.
std::optional<unsigned> hex_unit(std::string_view text) {
    if (text.size() < 4)
        return std::nullopt;
    unsigned unit = 0;
    for (char const character : text.substr(0, 4)) {
        unit <<= 4;
        if (character >= '0' && character <= '9')
            unit |= static_cast<unsigned>(character - '0');
        else if (character >= 'a' && character <= 'f')
            unit |= static_cast<unsigned>(character - 'a' + 10);
        else if (character >= 'A' && character <= 'F')
            unit |= static_cast<unsigned>(character - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}

// A string's text between its quotes with the escapes read; false on a bad escape or a lone
// surrogate.
bool decode_escapes(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t const backslash = std::min(raw.find('\\', at), raw.size());
        out += raw.substr(at, backslash - at);
        if (backslash == raw.size())
            return true;
        if (backslash + 1 == raw.size())
            return false;
        at = backslash + 2;
        switch (raw[backslash + 1]) {
        case '"':
        case '\\':
        case '/':
            out += raw[backslash + 1];
            continue;
        case 'b':
            out += '\b';
            continue;
        case 'f':
            out += '\f';
            continue;
        case 'n':
            out += '\n';
            continue;
        case 'r':
            out += '\r';
            continue;
        case 't':
            out += '\t';
            continue;
        case 'u':
            break;
        default:
            return false;
        }
        auto const unit = hex_unit(raw.substr(at));
        // A low surrogate may only follow a high one, which takes it along below; met first, it is
        // alone.
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
            return false;
        at += 4;
        unsigned code = *unit;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (raw.substr(at, 2) != "\\u")
                return false;
            auto const low = hex_unit(raw.substr(at + 2));
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return false;
            at += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(code));
    }
    return true;
}

// The compact writer's escapes: the named ones, \u00xx for other control characters.
void escape_into(std::string_view text, std::string& out) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto const byte = static_cast<unsigned char>(text[at]);
        // Bytes that need no escape, those of multi-byte characters included, stay in the run from
        // `start` and are copied together at the next escape or at the end.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out += text.substr(start, at - start);
        start = at + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out += text.substr(start);
}

} // namespace

bool JsonRedactor::take(std::string_view bytes, std::string& out) {
    if (m_failed)
        return false;
    if (m_held.empty()) {
        // With nothing held, the piece is walked in place, and only its unread tail is copied.
        std::size_t const stop = walk(bytes, 0, false, out);
        if (!m_failed)
            m_held.assign(bytes.substr(stop));
    } else {
        m_held.append(bytes);
        std::size_t const stop = walk(m_held, 0, false, out);
        // The walk reads through a view of the held text, so the text may shrink only after the
        // walk is over.
        m_held.erase(0, stop);
    }
    // The limit is on what stays held between pieces: a tail of exactly the limit passes, one byte
    // more fails. A token that ends within the walk is not measured.
    if (m_held.size() > m_max_token)
        m_failed = true;
    return !m_failed;
}

bool JsonRedactor::finish(std::string& out) {
    if (!m_failed && !m_held.empty()) {
        std::string const held = std::move(m_held);
        m_held.clear();
        // With the end known, a held "12" is a whole number and is written now. A string without
        // its closing quote still stops the walk at its start, which makes this a failure.
        if (walk(held, 0, true, out) != held.size())
            m_failed = true;
    }
    // A container still open, or a name without its value, leaves something expected and so gives
    // false.
    return !m_failed && m_expect == Expect::Nothing;
}

// Decides by the place of a value, not its content. An element takes over the context of its list,
// so lists in lists keep that of the outermost; a member is judged by its name and the kind of its
// value.
JsonRedactor::Treated JsonRedactor::treatment_of(ValueKind kind) const {
    if (m_frames.empty())
        return {Treatment::Walk, Context::Text};
    Frame const& parent = m_frames.back();
    if (!parent.object)
        return {Treatment::Walk, parent.context};
    if (parent.replace_members)
        return {Treatment::Replace, Context::Text};
    auto const member = redaction::member_treatment(parent.key, kind);
    return {member.treatment, member.context};
}

bool JsonRedactor::end_value() {
    m_expect = m_frames.empty() ? Expect::Nothing : Expect::CommaOrEnd;
    return true;
}

// An element of a list is parted from the one before it; a member, at its name.
void JsonRedactor::separate(std::string& out) {
    if (m_frames.empty())
        return;
    // Nothing is counted in a hidden container, as its marker stands for all of it. Elsewhere the
    // first entry finds 0 and writes no comma.
    Frame& parent = m_frames.back();
    if (!parent.hidden && parent.count++ > 0)
        out += ',';
}

// Finds the closing quote of the string that opens at `at` and returns its position, leaving the
// decoded text in m_text if there were escapes. npos means either a failure, with m_failed set, or
// a string that goes on in the next piece.
std::size_t JsonRedactor::read_string(std::string_view in, std::size_t at, bool& escaped) {
    // A held string starts the held text, so it is met again at 0. After a piece ending in "ab
    // with its opening quote, m_scanned is 3 and the scan goes on there, so a long string in many
    // pieces is not scanned anew each time.
    bool const resumed = at == 0 && m_scanned > 0;
    std::size_t index = resumed ? m_scanned : at + 1;
    escaped = resumed && m_scanned_escape;
    auto const held_back = [&] {
        m_scanned = index - at;
        m_scanned_escape = escaped;
        return std::string_view::npos;
    };
    while (true) {
        index = find_stop(in, index, string_stops);
        if (index == in.size())
            return held_back();
        auto const byte = static_cast<unsigned char>(in[index]);
        if (byte == '"')
            break;
        if (byte == '\\') {
            // The index stays on the backslash, so that the escape is read as a pair when its
            // second byte arrives. Stepping past it could take an escaped quote for the closing
            // one.
            if (index + 1 == in.size())
                return held_back();
            escaped = true;
            index += 2;
            continue;
        }
        std::size_t const length = byte >= 0x80 ? utf8_sequence_length(byte) : 0;
        if (length == 0) {
            m_failed = true;
            return std::string_view::npos;
        }
        // A character split between pieces is also left whole for the next scan, not refused as
        // bad UTF-8.
        if (index + length > in.size())
            return held_back();
        if (!is_valid_utf8(in.substr(index, length))) {
            m_failed = true;
            return std::string_view::npos;
        }
        index += length;
    }
    // Cleared before the next string, which would otherwise start its scan at this one's offset if
    // it too stood at 0.
    m_scanned = 0;
    m_scanned_escape = false;
    if (escaped && !decode_escapes(in.substr(at + 1, index - at - 1), m_text)) {
        m_failed = true;
        return std::string_view::npos;
    }
    return index;
}

void JsonRedactor::put_string(std::string_view raw, bool escaped, bool list_word, Context context,
                              std::string& out) {
    // The redaction sees the decoded text, so a secret spelled with escapes is looked at in its
    // plain form.
    std::string_view const text = escaped ? std::string_view(m_text) : raw;
    auto const redact = [&](std::string& into) {
        if (list_word)
            redaction::redact_list_word_into(text, context, m_frames.back().secret_next, into);
        else
            redaction::redact_text_into(text, context, into);
    };
    // A long text grows the output once, not by doubling with a copy at each step.
    if (text.size() > 64 * 1024)
        out.reserve(out.size() + text.size() + 2);
    out += '"';
    // What a string held unescaped, and the marker, need no escape.
    if (!escaped) {
        redact(out);
    } else {
        m_redacted.clear();
        redact(m_redacted);
        escape_into(m_redacted, out);
    }
    out += '"';
}

// Takes the value starting at `at`: a container's opening, or a whole scalar. False when the
// scalar is not complete yet, or on a failure.
bool JsonRedactor::start_value(std::string_view in, std::size_t& at, bool ended, std::string& out) {
    char const first = in[at];
    ValueKind const kind = first == '{'   ? ValueKind::Object
                           : first == '[' ? ValueKind::Array
                                          : ValueKind::Other;
    bool const in_list = !m_frames.empty() && !m_frames.back().object;
    bool const parent_hidden = !m_frames.empty() && m_frames.back().hidden;
    Treated const treated = parent_hidden ? Treated{Treatment::Replace, Context::Text} : treatment_of(kind);
    // Hiding passes down: what is inside a replaced container is still parsed and checked, but
    // none of it is written.
    bool const hidden = parent_hidden || treated.treatment == Treatment::Replace;
    // Writes what comes before the value, and so runs only once the value is sure to be taken. Run
    // for a scalar that is then held back, it would write the comma again on the next try. Only
    // the outermost replaced value writes the marker: if the member "a" is to be replaced,
    // {"a":{"b":[1]}} gives one marker as the value of "a".
    auto const open = [&] {
        if (in_list)
            separate(out);
        if (!parent_hidden && treated.treatment == Treatment::Replace) {
            out += '"';
            out += redaction::marker;
            out += '"';
        }
        // Only a text carries a secret flag's value on to the next element.
        if (in_list && !(kind == ValueKind::Other && first == '"'))
            m_frames.back().secret_next = false;
    };
    if (kind != ValueKind::Other) {
        // The 1000th open container is still accepted, the next one fails.
        if (m_frames.size() >= max_depth) {
            m_failed = true;
            return false;
        }
        // Must come before the new frame is pushed, because it works on the last frame as the
        // parent.
        open();
        Frame& frame = m_frames.emplace_back();
        frame.object = kind == ValueKind::Object;
        frame.hidden = hidden;
        frame.replace_members = treated.treatment == Treatment::ReplaceMembers;
        frame.context = treated.context;
        if (!hidden)
            out += first;
        ++at;
        m_expect = kind == ValueKind::Object ? Expect::KeyOrEnd : Expect::ValueOrEnd;
        return true;
    }
    if (first == '"') {
        bool escaped = false;
        std::size_t const end = read_string(in, at, escaped);
        if (end == std::string_view::npos)
            return false;
        open();
        if (!hidden)
            put_string(in.substr(at + 1, end - at - 1), escaped, in_list, treated.context, out);
        at = end + 1;
        return end_value();
    }
    std::size_t end = at;
    bool const number = is_number_byte(first);
    while (end < in.size() && (number ? is_number_byte(in[end]) : (in[end] >= 'a' && in[end] <= 'z')))
        ++end;
    // More of the token may follow: "12" at the end of a piece can become "123". Words wait too,
    // even a complete "true".
    if (end == in.size() && !ended)
        return false;
    std::string_view const token = in.substr(at, end - at);
    // A byte that can start no value gives an empty token and fails here; this is how the "]" in
    // "[1,]" is refused.
    if (number ? !is_json_number(token) : token != "true" && token != "false" && token != "null") {
        m_failed = true;
        return false;
    }
    open();
    if (!hidden)
        out += token;
    at = end;
    return end_value();
}

// Takes tokens until the input is used up, a token is incomplete or the text is wrong, and returns
// where it stopped. For an incomplete token that is its first byte, which the caller must keep and
// pass again at position 0 with more input.
std::size_t JsonRedactor::walk(std::string_view in, std::size_t at, bool ended, std::string& out) {
    while (true) {
        while (at < in.size() && is_white_space(in[at]))
            ++at;
        if (at == in.size() || m_failed)
            return at;
        char const next = in[at];
        switch (m_expect) {
        case Expect::Nothing:
            // The one value of the document is complete, so anything but white space after it is
            // an error.
            m_failed = true;
            return at;
        case Expect::ValueOrEnd:
        case Expect::Value:
            if (next == ']' && m_expect == Expect::ValueOrEnd)
                break;
            if (!start_value(in, at, ended, out))
                return at;
            continue;
        case Expect::KeyOrEnd:
        case Expect::Key: {
            if (next == '}' && m_expect == Expect::KeyOrEnd)
                break;
            if (next != '"') {
                m_failed = true;
                return at;
            }
            bool escaped = false;
            std::size_t const end = read_string(in, at, escaped);
            if (end == std::string_view::npos)
                return at;
            // Comes after the name has been read whole, as a name held back would otherwise get a
            // second comma.
            separate(out);
            Frame& frame = m_frames.back();
            std::string_view const raw = in.substr(at + 1, end - at - 1);
            // Kept decoded, so that a name written with escapes gets the same treatment as its
            // plain spelling. It is copied because the value may arrive in a later piece, when the
            // input it came from is gone.
            frame.key.assign(escaped ? std::string_view(m_text) : raw);
            if (!frame.hidden) {
                out += '"';
                if (escaped)
                    escape_into(m_text, out);
                else
                    out += raw;
                out += '"';
            }
            at = end + 1;
            m_expect = Expect::Colon;
            continue;
        }
        case Expect::Colon:
            if (next != ':') {
                m_failed = true;
                return at;
            }
            if (!m_frames.back().hidden)
                out += ':';
            ++at;
            m_expect = Expect::Value;
            continue;
        case Expect::CommaOrEnd:
            if (next == ',') {
                ++at;
                // After a comma the end is no longer allowed, unlike just after the opening, so
                // "{}" passes and a trailing comma does not.
                m_expect = m_frames.back().object ? Expect::Key : Expect::Value;
                continue;
            }
            break;
        }
        // The container's end.
        if (next != (m_frames.back().object ? '}' : ']')) {
            m_failed = true;
            return at;
        }
        if (!m_frames.back().hidden)
            out += next;
        // The states that lead here are set only while a container is open, so there is a frame to
        // remove. The state is then set from the parent, or to Nothing when this was the
        // outermost.
        m_frames.pop_back();
        ++at;
        end_value();
    }
}

// Nothing is returned unless the whole body is valid, so partial output is dropped. The body's own
// size is the token limit, which a held tail cannot exceed.
std::optional<std::string> redacted_json(std::string_view body) {
    JsonRedactor redactor(body.size());
    std::string out;
    out.reserve(body.size());
    if (!redactor.take(body, out) || !redactor.finish(out))
        return std::nullopt;
    return out;
}

// A body that can't be read as JSON becomes an empty object and is not passed on as it came.
std::string redacted_json_body(std::string_view body) {
    return redacted_json(body).value_or("{}");
}

} // namespace tamsu
