/*
 * Fetches the models Tamsu offers and turns the answer into a list whose first entry is the one
 * default. list_tamsu_models makes the request, parse_tamsu_models filters and orders the entries,
 * and tamsu_model_entry reads a single settings object. A failure at any step gives no list rather
 * than an empty one, without saying which step failed.
 */
#include "core/account/hosted_models.h"

#include "core/support/http_client.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <algorithm>

namespace tamsu {

namespace {

constexpr std::chrono::seconds list_timeout{5};

std::optional<bool> boolean_member(Json const& object, char const* name) {
    auto const found = object.find(name);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

// Trimming is applied only to valid UTF-8; other bytes count as visible unless there are none.
bool has_visible_text(std::string const& text) {
    return is_valid_utf8(text) ? !trim_white_space(text).empty() : !text.empty();
}

// Returns a reference into the element or to one shared null, so lookups can be chained without
// checks. The element must outlive the result.
Json const& member_or_null(Json const& element, char const* name) {
    static Json const null;
    if (!element.is_object())
        return null;
    auto const found = element.find(name);
    return found == element.end() ? null : *found;
}

bool is_tamsu_id(Json const& element) {
    Json const& id = member_or_null(element, "id");
    return id.is_string() && id.get_ref<std::string const&>() == "tamsu";
}

} // namespace

std::optional<HostedModel> tamsu_model_entry(Json const& object, std::string_view fallback_name,
                                             bool is_default) {
    if (!object.is_object())
        return std::nullopt;
    Json const& upstream = member_or_null(object, "upstream");
    if (!upstream.is_string() || upstream.get_ref<std::string const&>().empty())
        return std::nullopt;
    HostedModel model;
    model.upstream = upstream.get<std::string>();
    Json const& name = member_or_null(object, "name");
    // A blank name such as "  " gives way to the fallback, but a name that is kept is not trimmed.
    model.name = name.is_string() && has_visible_text(name.get<std::string>()) ? name.get<std::string>()
                                                                               : std::string(fallback_name);
    Json const& provider = member_or_null(object, "provider");
    if (provider.is_string())
        model.provider = provider.get<std::string>();
    // Image input and tool calls are assumed unless denied, while an unstated `pdf` stays unset,
    // so unknown remains distinct from false.
    model.vision = boolean_member(object, "vision").value_or(true);
    model.pdf = boolean_member(object, "pdf");
    Json const& context = member_or_null(object, "context");
    // A negative, fractional or textual size is ignored and does not cost the model its entry.
    if (context.is_number_unsigned() || (context.is_number_integer() && context.get<std::int64_t>() >= 0))
        model.context = context.get<std::uint64_t>();
    model.tool_call = boolean_member(object, "toolCall").value_or(true);
    model.is_default = is_default;
    return model;
}

std::optional<std::vector<HostedModel>> parse_tamsu_models(std::string_view body) {
    auto const answer = parse_json(body, DuplicateKeys::KeepLast);
    if (!answer)
        return std::nullopt;
    Json const& data = member_or_null(*answer, "data");
    if (!data.is_array())
        return std::nullopt;

    std::vector<HostedModel> models;
    for (auto const& element : data) {
        // The entry with the id "tamsu" is held back here and used only if no other entry
        // qualifies.
        if (is_tamsu_id(element))
            continue;
        Json const& settings = member_or_null(element, "tamsu");
        bool const flagged = settings.is_object() && boolean_member(settings, "default").value_or(false);
        // With an empty fallback name, an entry without a visible name of its own is dropped by
        // the next check.
        auto model = tamsu_model_entry(settings, "", flagged);
        if (!model || model->name.empty())
            continue;
        // The first entry for an upstream wins, and later ones are skipped.
        if (std::ranges::any_of(models,
                                [&](HostedModel const& kept) { return kept.upstream == model->upstream; }))
            continue;
        models.push_back(std::move(*model));
    }

    if (!models.empty()) {
        auto picked = std::ranges::find_if(models, &HostedModel::is_default);
        if (picked == models.end())
            picked = models.begin();
        // Moves the picked model to the front and keeps the others in order: with C picked, A, B,
        // C becomes C, A, B.
        std::ranges::rotate(models.begin(), picked, picked + 1);
        // Several entries may have been flagged, or none, so the flags are cleared before the
        // front one is set.
        for (auto& model : models)
            model.is_default = false;
        models.front().is_default = true;
        return models;
    }

    auto const fallback = std::ranges::find_if(data, is_tamsu_id);
    if (fallback == data.end())
        return std::nullopt;
    // Here a missing name becomes "Tamsu", but a missing upstream still means there is no list.
    auto model = tamsu_model_entry(member_or_null(*fallback, "tamsu"), "Tamsu", true);
    if (!model)
        return std::nullopt;
    return std::vector<HostedModel>{std::move(*model)};
}

std::optional<std::vector<HostedModel>> list_tamsu_models(std::string const& endpoint,
                                                          std::string const& access_token) {
    HttpRequest request;
    // The endpoint is joined as given, so it should not end in a slash.
    request.url = endpoint + "/models";
    request.user_agent = "Tamsu Desktop";
    request.headers.emplace_back("Authorization", "Bearer " + access_token);
    request.timeout = list_timeout;
    auto const response = send_http_request(request);
    if (!response || response->status < 200 || response->status > 299)
        return std::nullopt;
    return parse_tamsu_models(response->body);
}

} // namespace tamsu
