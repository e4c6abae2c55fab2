/*
 * Asks an AI endpoint over HTTP which models it offers and turns the JSON answers into model
 * identifiers with optional context lengths. A probe tries the Ollama tag list first, with one
 * more request per model for its length; a failure there is silent and leads on to the endpoint's
 * own list, whose failures are reported. One helper builds the requests, so they share a
 * five-second timeout and a bound on the answer. The opencode list takes the same fetch and parse
 * path but gives identifiers alone.
 */
#include "core/config/model_probe.h"

#include "core/support/http_client.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <chrono>
#include <cstdlib>

namespace tamsu {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view built_in_zen_base_url = "https://opencode.ai";

// Far more than any model list; a longer answer is no list but a server filling our memory.
constexpr std::uint64_t probe_body_limit = 8u << 20;

HttpRequest probe_request(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.user_agent = "Tamsu model probe";
    request.timeout = 5s;
    request.max_body_length = probe_body_limit;
    return request;
}

bool is_error_status(std::uint16_t status) {
    return status >= 400;
}

std::string status_description(HttpRequest const& request, std::uint16_t status) {
    return "HTTP status " + std::to_string(status) + " for url (" + request.url + ")";
}

// A context length only when stored as a non-negative integer: 8192.0 does not count.
std::optional<std::uint64_t> context_length(Json const& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // A non-negative integer can also be held in signed form; the sign is checked before the cast,
    // which would turn -1 into a huge length.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// Ollama puts the model's architecture before the key, as in "llama.context_length", so the entry
// is found by its ending. The first key that matches decides: when its value is no usable integer,
// no later key is tried. Failures give nothing, so a bad answer costs a model its length but not
// its place in the list.
std::optional<std::uint64_t> ollama_context_length(std::string const& root, std::string const& name) {
    HttpRequest request = probe_request(root + "/api/show");
    request.method = "POST";
    request.headers.emplace_back("content-type", "application/json");
    request.body = to_compact_json(Json{{"model", name}});
    auto const response = send_http_request(request);
    if (!response || is_error_status(response->status))
        return std::nullopt;
    auto const body = parse_json(response->body, DuplicateKeys::KeepLast);
    if (!body || !body->is_object())
        return std::nullopt;
    auto const info = body->find("model_info");
    if (info == body->end() || !info->is_object())
        return std::nullopt;
    for (auto const& [key, value] : info->items())
        if (std::string_view(key).ends_with(".context_length"))
            return context_length(value);
    return std::nullopt;
}

// The Ollama tag list, or nothing when the root does not speak it.
std::optional<std::vector<ProbedModel>> probe_ollama(std::string const& root) {
    auto const response = send_http_request(probe_request(root + "/api/tags"));
    if (!response || is_error_status(response->status))
        return std::nullopt;
    auto const body = parse_json(response->body, DuplicateKeys::KeepLast);
    if (!body || !body->is_object())
        return std::nullopt;
    auto const models = body->find("models");
    if (models == body->end() || !models->is_array())
        return std::nullopt;
    std::vector<ProbedModel> probed;
    for (std::string& name : ollama_model_names(*models)) {
        // The lookup must come before the next line moves the name away. Lookups run one after
        // another, so a long tag list takes as many round trips.
        auto context = ollama_context_length(root, name);
        probed.push_back({std::move(name), context});
    }
    return probed;
}

// The client's failures keep its own words after our prefix.
std::string client_reason(Error const& error) {
    std::string_view text = error.text();
    for (std::string_view prefix : {"request failed: "})
        if (text.starts_with(prefix))
            text.remove_prefix(prefix.size());
    return std::string(text);
}

// Gives the body of a good answer. A client that could not be created says nothing about the
// endpoint, so that error passes unchanged; other failures get the caller's `unreachable` text in
// front, as in "could not list models: HTTP status 401 for url (...)".
Result<std::string> fetch_list(HttpRequest const& request, std::string_view unreachable) {
    auto const response = send_http_request(request);
    if (!response) {
        if (response.error().text().starts_with("could not create HTTP client: "))
            return response.error();
        return Error(std::string(unreachable) + client_reason(response.error()));
    }
    if (is_error_status(response->status))
        return Error(std::string(unreachable) + status_description(request, response->status));
    return response->body;
}

} // namespace

Json to_json(ProbedModel const& model) {
    Json json = Json::object();
    json["id"] = model.id;
    json["context"] = model.context ? Json(*model.context) : Json(nullptr);
    return json;
}

std::vector<std::string> ollama_model_names(Json const& models) {
    std::vector<std::string> names;
    for (Json const& model : models)
        if (model.is_object())
            if (auto const name = model.find("name"); name != model.end() && name->is_string())
                names.push_back(name->get<std::string>());
    return names;
}

std::vector<ProbedModel> parse_model_entries(Json const& entries) {
    std::vector<ProbedModel> models;
    for (Json const& entry : entries) {
        if (!entry.is_object())
            continue;
        auto const id = entry.find("id");
        if (id == entry.end() || !id->is_string())
            continue;
        ProbedModel model{id->get<std::string>(), std::nullopt};
        // The first member with a usable integer wins: with "context_length" null and
        // "max_model_len" 32768 the result is 32768. The assignment in the condition is also the
        // test for a found length, so a stored 0 ends the search too.
        for (char const* member : {"context_length", "max_model_len", "max_context_length"}) {
            auto const value = entry.find(member);
            if (value != entry.end() && (model.context = context_length(*value)))
                break;
        }
        models.push_back(std::move(model));
    }
    return models;
}

Result<std::vector<ProbedModel>> parse_model_list(std::string_view text) {
    auto const root = parse_json(text, DuplicateKeys::KeepLast);
    if (!root)
        return root.error().with_prefix("model list was not JSON: ");
    Json const* entries = nullptr;
    if (root->is_object()) {
        if (auto const data = root->find("data"); data != root->end() && data->is_array())
            entries = &*data;
    } else if (root->is_array()) {
        entries = &*root;
    }
    if (!entries)
        return Error("model list had no data array");
    auto models = parse_model_entries(*entries);
    // An array whose entries were all skipped ends here too, so success means at least one model.
    if (models.empty())
        return Error("the endpoint listed no models");
    return models;
}

Result<std::vector<ProbedModel>>
probe_models(std::string_view base_url, std::optional<std::string_view> api_key, std::string_view kind) {
    std::string_view base = is_valid_utf8(base_url) ? trim_white_space(base_url) : base_url;
    while (base.ends_with('/'))
        base.remove_suffix(1);
    if (base.empty())
        return Error("Base URL is empty");
    // The Ollama routes lie beside "/v1", not under it. From "host/v1/" the base is "host/v1" and
    // the root "host", so the probe asks "host/api/tags" first and "host/v1/models" second.
    std::string_view root = base;
    while (root.ends_with("/v1"))
        root.remove_suffix(3);

    // A tag list ends the probe even when it is empty. The API key plays no part in these
    // requests.
    if (auto ollama = probe_ollama(std::string(root)))
        return std::move(*ollama);

    HttpRequest request = probe_request(std::string(base) + "/models");
    // An empty key counts as none, so no header is sent with a blank credential.
    bool const has_key = api_key && !api_key->empty();
    if (kind == "anthropic") {
        request.headers.emplace_back("anthropic-version", "2023-06-01");
        if (has_key)
            request.headers.emplace_back("x-api-key", std::string(*api_key));
    } else if (has_key) {
        request.headers.emplace_back("Authorization", "Bearer " + std::string(*api_key));
    }
    std::string const body = TRY(fetch_list(request, "could not list models: "));
    return parse_model_list(body);
}

std::string zen_base_url() {
    // A value that is not UTF-8, or is empty once white space and trailing slashes are gone, gives
    // way to the built-in address: "/" works like no setting.
    if (char const* value = std::getenv("TAMSU_ZEN_BASE_URL"); value != nullptr && is_valid_utf8(value)) {
        std::string_view url = trim_white_space(value);
        while (url.ends_with('/'))
            url.remove_suffix(1);
        if (!url.empty())
            return std::string(url);
    }
    return std::string(built_in_zen_base_url);
}

Result<std::vector<std::string>> fetch_zen_models() {
    HttpRequest const request = probe_request(zen_base_url() + "/zen/v1/models");
    std::string const body = TRY(fetch_list(request, "could not reach the OpenCode Zen model list: "));
    std::vector<std::string> ids;
    for (ProbedModel& model : TRY(parse_model_list(body)))
        ids.push_back(std::move(model.id));
    return ids;
}

} // namespace tamsu
