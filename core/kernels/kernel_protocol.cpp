#include "core/kernels/kernel_protocol.h"

#include "core/support/hex.h"
#include "core/support/utf8.h"

#include <cstring>
#include <variant>

namespace tamsu {

namespace {

std::string_view trim_ascii_white_space(std::string_view text) {
    constexpr std::string_view white_space = " \t\r\n\f\v";
    auto const first = text.find_first_not_of(white_space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}

// Moved out of the parsed reply: a cell's output may be megabytes.
std::optional<std::string> take_string(Json& reply, char const* key) {
    auto const found = reply.find(key);
    if (found == reply.end() || !found->is_string())
        return std::nullopt;
    return std::move(found->get_ref<std::string&>());
}

// The reply as the Python bridge writes it, read in one pass with no copy but the decoded
// strings: one object whose members are strings, booleans or null, in ASCII. Anything else
// (numbers, nesting, raw control or non-ASCII bytes, bad syntax) is none, left to the general
// reader, which gives the same answer or tells what is wrong.
class FlatReplyReader {
  public:
    explicit FlatReplyReader(std::string_view text) : m_text(text) {}

    std::optional<KernelReply> read() {
        if (!take('{'))
            return std::nullopt;
        KernelReply reply;
        if (take('}'))
            return at_end() ? std::optional(std::move(reply)) : std::nullopt;
        do {
            skip_space();
            auto const key = string();
            if (!key || !take(':'))
                return std::nullopt;
            skip_space();
            // As with the general reader, the last of a repeated member counts.
            if (peek() == '"') {
                auto value = string();
                if (!value)
                    return std::nullopt;
                assign(reply, *key, std::move(*value));
            } else if (word("true")) {
                assign(reply, *key, true);
            } else if (word("false")) {
                assign(reply, *key, false);
            } else if (word("null")) {
                assign(reply, *key, std::nullopt);
            } else {
                return std::nullopt;
            }
        } while (take(','));
        if (!take('}') || !at_end())
            return std::nullopt;
        return reply;
    }

  private:
    using Value = std::variant<std::string, bool, std::nullopt_t>;

    static void assign(KernelReply& reply, std::string_view key, Value value) {
        auto* const text = std::get_if<std::string>(&value);
        if (key == "ok")
            reply.ok = std::holds_alternative<bool>(value) && std::get<bool>(value);
        else if (key == "stdout")
            reply.stdout_text = text ? std::move(*text) : std::string();
        else if (key == "result")
            reply.result = text ? std::optional(std::move(*text)) : std::nullopt;
        else if (key == "error")
            reply.error = text ? std::optional(std::move(*text)) : std::nullopt;
    }

    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    void skip_space() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool take(char wanted) {
        skip_space();
        if (peek() != wanted)
            return false;
        ++m_at;
        return true;
    }

    bool word(std::string_view wanted) {
        if (!m_text.substr(m_at).starts_with(wanted))
            return false;
        m_at += wanted.size();
        return true;
    }

    bool at_end() {
        skip_space();
        return m_at == m_text.size();
    }

    std::optional<unsigned> code_unit() {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        auto const value = four_hex_digits(m_text.substr(m_at, 4));
        if (value)
            m_at += 4;
        return value;
    }

    // A \u escape after its "\u": a surrogate pair is one character, a lone surrogate U+FFFD.
    std::optional<char32_t> escaped_character() {
        auto const unit = code_unit();
        if (!unit)
            return std::nullopt;
        if (*unit >= 0xDC00 && *unit <= 0xDFFF)
            return U'\uFFFD';
        if (*unit < 0xD800 || *unit > 0xDBFF)
            return static_cast<char32_t>(*unit);
        if (!word("\\u"))
            return U'\uFFFD';
        std::size_t const low_at = m_at;
        auto const low = code_unit();
        if (!low || *low < 0xDC00 || *low > 0xDFFF) {
            // Not its partner: that escape is read on its own.
            m_at = low_at - 2;
            return U'\uFFFD';
        }
        return static_cast<char32_t>(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    }

    static bool is_plain(unsigned char byte) {
        return byte != '"' && byte != '\\' && byte >= 0x20 && byte < 0x80;
    }

    // Sixteen bytes, compared all at once by the processor's vector instructions.
    using Block = signed char __attribute__((vector_size(16)));

    // Whether any byte of the block needs a look of its own: a quote, a backslash, a control byte
    // or one outside ASCII, which as a signed byte is below zero.
    static bool has_special_byte(Block block) {
        auto const special = (block < 0x20) | (block == '"') | (block == '\\');
        std::uint64_t halves[2];
        std::memcpy(halves, &special, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }

    // The end of the run of plain bytes that starts at `at`. A long value is mostly plain bytes,
    // read here a block at a time.
    std::size_t plain_run_end(std::size_t at) const {
        while (at + sizeof(Block) <= m_text.size()) {
            Block block;
            std::memcpy(&block, m_text.data() + at, sizeof block);
            if (has_special_byte(block))
                break;
            at += sizeof(Block);
        }
        while (at < m_text.size() && is_plain(static_cast<unsigned char>(m_text[at])))
            ++at;
        return at;
    }

    std::optional<std::string> string() {
        if (peek() != '"')
            return std::nullopt;
        ++m_at;
        std::string text;
        for (;;) {
            std::size_t const run = plain_run_end(m_at);
            text.append(m_text.substr(m_at, run - m_at));
            m_at = run;
            char const next = peek();
            ++m_at;
            if (next == '"')
                return text;
            if (next != '\\' || m_at >= m_text.size())
                return std::nullopt;
            char const escape = m_text[m_at++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                text += escape;
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                auto const character = escaped_character();
                if (!character)
                    return std::nullopt;
                append_utf8(text, *character);
                break;
            }
            default:
                return std::nullopt;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

Json kernel_reply_json(KernelReply reply) {
    Json value = Json::object();
    value["ok"] = reply.ok;
    value["stdout"] = std::move(reply.stdout_text);
    value["result"] = reply.result ? Json(std::move(*reply.result)) : Json(nullptr);
    value["error"] = reply.error ? Json(std::move(*reply.error)) : Json(nullptr);
    return value;
}

std::string python_request_line(std::uint64_t number, std::string_view code) {
    Json request = Json::object();
    request["id"] = std::to_string(number);
    request["code"] = std::string(code);
    return to_compact_json(request) + "\n";
}

Result<KernelReply> parse_kernel_reply(std::string_view line) {
    auto const text = trim_ascii_white_space(line);
    if (auto flat = FlatReplyReader(text).read())
        return std::move(*flat);
    // Python's encoder writes text that a cell holds as lone surrogates (undecodable bytes from a
    // child process, surrogate-escaped file names) as bare surrogate escapes.
    auto parsed = parse_json(replace_lone_surrogate_escapes(text), DuplicateKeys::KeepLast);
    if (!parsed)
        return parsed.error().with_prefix("bad kernel response: ");
    KernelReply reply;
    if (!parsed->is_object())
        return reply;
    if (auto const ok = parsed->find("ok"); ok != parsed->end() && ok->is_boolean())
        reply.ok = ok->get<bool>();
    reply.stdout_text = take_string(*parsed, "stdout").value_or("");
    reply.result = take_string(*parsed, "result");
    reply.error = take_string(*parsed, "error");
    return reply;
}

std::string output_cut_marker(std::uint64_t cut_bytes) {
    return "\n[output cut: " + std::to_string(cut_bytes) + " bytes not shown]\n";
}

std::string cap_kernel_output(std::string text) {
    // Room for the marker a bridge put after its own cut.
    constexpr std::size_t marker_room = 64;
    if (text.size() <= kernel_output_limit + marker_room)
        return text;
    std::size_t kept = kernel_output_limit;
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80)
        --kept;
    std::uint64_t const cut = text.size() - kept;
    text.resize(kept);
    text += output_cut_marker(cut);
    return text;
}

} // namespace tamsu
