#include "core/kernels/kernel_protocol.h"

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
    // Python's encoder writes text that a cell holds as lone surrogates (undecodable bytes from a
    // child process, surrogate-escaped file names) as bare surrogate escapes.
    auto parsed =
        parse_json(replace_lone_surrogate_escapes(trim_ascii_white_space(line)), DuplicateKeys::KeepLast);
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
