/*
 * Switches the agent configuration between the hosted provider and the user's own ones.
 * write_hosted_provider parses the text, applies signed_in or signed_out depending on the access
 * token, and compares the content before and after to decide whether there is anything to write.
 * signed_in settles the model map first, since the main, small and agent models are checked
 * against it, and then stores the provider entry. signed_out recognises what to take back by the
 * provider id, the model prefix or the exact title prompt.
 */
#include "core/config/hosted_provider.h"

#include "core/account/tamsu_device.h"
#include "core/config/agent_config_file.h"
#include "core/config/providers.h"

#include <algorithm>
#include <array>

namespace tamsu {

// signed_out removes a stored prompt only when it equals this text byte for byte. After an edit
// here, a prompt stored with the former wording is no longer recognised at sign-out, though the
// next signed-in write replaces it.
std::string_view const title_prompt =
    "You are a title generator. You output ONLY a title for the conversation, nothing else.\n"
    "Write a brief title that will help the user find this conversation later. Use a single line of "
    "at most 50 characters, with no explanation.\n"
    "\n"
    "Rules:\n"
    "- Write the title in the language of the user's message; when in doubt, write it in French, since "
    "the users are French-speaking researchers.\n"
    "- Be natural and grammatical.\n"
    "- Focus on the main topic or question that the user will want to find again.\n"
    "- When a file is mentioned, say what the user wants to do with it.\n"
    "- Keep technical terms, numbers, gene and protein names and file names exact.\n"
    "- Never mention tools and never answer the message: only give it a title.\n"
    "- Always output something meaningful, even for a short greeting or acknowledgement (\"Bonjour\" -> "
    "\"Salutation\", \"ok merci\" -> \"Remerciements\").\n"
    "\n"
    "Examples:\n"
    "\"Peux-tu tracer la courbe dose-réponse de mes données ?\" -> Tracé de la courbe dose-réponse\n"
    "\"Résume cet article sur la méthylation de l'ADN\" -> Résumé d'article sur la méthylation\n"
    "\"Mon script analyse.py plante avec une KeyError\" -> Erreur KeyError dans analyse.py\n"
    "\"Compare les résultats des deux conditions\" -> Comparaison des deux conditions\n"
    "\"d'accord\" -> Accord de l'utilisateur\n"
    "\"Fit the growth curves in plates.csv\" -> Fitting growth curves from plates.csv";

namespace {

constexpr std::string_view provider_id = "tamsu";
// Has to remain the provider id plus "/", because the models are stored under that id and referred
// to with this prefix.
constexpr std::string_view hosted_prefix = "tamsu/";

// Cheap models with tool calls for the helper agents, best first.
constexpr std::array<std::string_view, 10> light_model_hints = {
    "ministral-8b", "ministral-14b", "ministral-3b", "mistral-small", "haiku",
    "-mini",        "flash",         "gemma",        "nano",          "lite"};

constexpr std::array<char const*, 2> light_agents = {"helper", "batch"};

// The text after the hosted prefix when `value` names a hosted model.
std::optional<std::string> hosted_rest(Json const& value) {
    if (!value.is_string())
        return std::nullopt;
    auto const& text = value.get_ref<std::string const&>();
    if (!text.starts_with(hosted_prefix))
        return std::nullopt;
    return text.substr(hosted_prefix.size());
}

std::optional<std::string> hosted_rest_of(Json const& object, char const* name) {
    if (!has_member(object, name))
        return std::nullopt;
    return hosted_rest(object[name]);
}

// The order of the hints outranks the order of the models: with "x-mini" listed before
// "ministral-8b", the second is chosen. The hint "-mini" needs its hyphen, as a bare "mini" would
// also match "gemini". The returned pointer refers into `models` and is valid no longer than that
// vector's elements.
HostedModel const* light_model(std::vector<HostedModel> const& models) {
    for (auto const hint : light_model_hints) {
        for (auto const& model : models) {
            if (model.tool_call && model.upstream.find(hint) != std::string::npos)
                return &model;
        }
    }
    return nullptr;
}

// Keeps a helper agent's model while the list still offers it. Otherwise, and also for a model of
// another provider, the light model takes its place, or the setting is removed when there is no
// light model.
void follow_light_model(Json& root, std::vector<HostedModel> const& models, HostedModel const* light) {
    for (char const* name : light_agents) {
        Json* agents = object_at(root, "agent");
        Json* agent = agents == nullptr ? nullptr : object_at(*agents, name);
        bool const has_model = agent != nullptr && agent->contains("model");
        if (has_model) {
            auto const rest = hosted_rest((*agent)["model"]);
            if (rest &&
                std::ranges::any_of(models, [&](HostedModel const& m) { return m.upstream == *rest; }))
                continue;
        }
        // Stops here so that object_member does not add an agent entry with nothing to put in it.
        if (!has_model && light == nullptr)
            continue;
        Json& entry = object_member(object_member(root, "agent"), name);
        if (light != nullptr)
            entry["model"] = std::string(hosted_prefix) + light->upstream;
        else
            remove_member(entry, "model");
    }
}

// `list`, when present, must hold at least one model, because front() is the default when none is
// flagged. Without a list the stored models carry over, so a failed fetch does not wipe them.
void signed_in(Json& root, std::string_view endpoint, std::string_view access_token,
               std::optional<std::vector<HostedModel>> const& list) {
    Json models;
    std::string default_key;
    if (list) {
        models = hosted_models_map(*list);
        auto const flagged = std::ranges::find_if(*list, &HostedModel::is_default);
        default_key = (flagged != list->end() ? *flagged : list->front()).upstream;
    } else {
        Json* providers = object_at(root, "provider");
        Json* existing = providers == nullptr ? nullptr : object_at(*providers, "tamsu");
        Json* kept = existing == nullptr ? nullptr : object_at(*existing, "models");
        if (kept != nullptr && !kept->empty()) {
            models = *kept;
        } else {
            // At least one entry is needed, since begin().key() below has no key to give on an
            // empty object.
            models = Json::object();
            models["tamsu"] = model_capabilities(nullptr);
        }
        auto const small = hosted_rest_of(root, "small_model");
        // An earlier signed-in write stored its default as the small model, so that key is
        // preferred over the first one in the map.
        default_key = small && models.contains(*small) ? *small : models.begin().key();
    }

    // A hosted main model that is still in the map stays; one that has left the map, or a model of
    // another provider, gives way to the default. The small model below is set to the default
    // regardless.
    auto const main = hosted_rest_of(root, "model");
    if (!main || !models.contains(*main))
        root["model"] = std::string(hosted_prefix) + default_key;
    root["small_model"] = std::string(hosted_prefix) + default_key;

    if (Json* agents = object_at(root, "agent")) {
        for (auto& [name, agent] : agents->items()) {
            if (!agent.is_object())
                continue;
            auto const rest = hosted_rest_of(agent, "model");
            if (rest && !models.contains(*rest))
                remove_member(agent, "model");
        }
    }

    // Runs after the loop above, so a helper agent whose model was just removed gets the light
    // one.
    if (list)
        follow_light_model(root, *list, light_model(*list));

    Json entry = Json::object();
    entry["name"] = "Tamsu";
    entry["npm"] = "@ai-sdk/openai-compatible";
    entry["options"] = {{"baseURL", std::string(endpoint)}, {"apiKey", std::string(access_token)}};
    entry["models"] = std::move(models);
    object_member(root, "provider")[std::string(provider_id)] = std::move(entry);

    object_member(object_member(root, "agent"), "title")["prompt"] = std::string(title_prompt);
}

// What the launch itself wrote while signed in; a list the user chose is theirs.
bool names_only_the_hosted_provider(Json const& value) {
    // The list ["tamsu"] matches; ["tamsu", "ollama"] does not and survives signing out.
    return value.is_array() && value.size() == 1 && value[0].is_string() &&
           value[0].get_ref<std::string const&>() == provider_id;
}

void signed_out(Json& root) {
    // Left in place, it would hide every provider the user configured.
    if (has_member(root, "enabled_providers") && names_only_the_hosted_provider(root["enabled_providers"]))
        remove_member(root, "enabled_providers");
    if (Json* providers = object_at(root, "provider")) {
        remove_member(*providers, provider_id);
        if (providers->empty())
            remove_member(root, "provider");
    }
    for (char const* name : {"model", "small_model"}) {
        if (hosted_rest_of(root, name))
            remove_member(root, name);
    }
    if (Json* agents = object_at(root, "agent")) {
        if (Json* title = object_at(*agents, "title")) {
            // A title prompt that differs from the constant stays. The checks for empty objects go
            // from the inside out, so a title that held just this prompt disappears, and "agent"
            // with it if nothing else is left.
            if (title->contains("prompt") && (*title)["prompt"].is_string() &&
                (*title)["prompt"].get_ref<std::string const&>() == title_prompt)
                remove_member(*title, "prompt");
            if (title->empty())
                remove_member(*agents, "title");
        }
        if (agents->empty())
            remove_member(root, "agent");
    }
}

} // namespace

std::string hosted_endpoint_url() {
    return tamsu_base_url() + "/api/llm/v1";
}

std::optional<std::vector<HostedModel>> fetch_hosted_models(AppEnv const& env) {
    auto const device = read_tamsu_device(env);
    if (!device)
        return std::nullopt;
    return list_tamsu_models(hosted_endpoint_url(), device->access_token);
}

// The default is kept even without tool calls, because signed_in makes it the small model and the
// fallback for the main one. If two models share an `upstream`, the later one replaces the
// earlier.
Json hosted_models_map(std::vector<HostedModel> const& models) {
    Json map = Json::object();
    for (auto const& model : models) {
        if (model.tool_call || model.is_default)
            map[model.upstream] = model_capabilities(&model);
    }
    return map;
}

std::optional<std::string> write_hosted_provider(std::string_view text, std::string_view endpoint,
                                                 std::optional<std::string_view> access_token,
                                                 std::optional<std::vector<HostedModel>> const& models) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    // Taken before the first change. Comparing parsed content means that mere layout differences
    // in `text` do not count as a change.
    std::string const before = to_compact_json(*root);
    if (access_token && !access_token->empty()) {
        (*root)["enabled_providers"] = Json::array({std::string(provider_id)});
        // An empty list is passed on as no list, which keeps the stored models and meets the
        // condition signed_in sets for front().
        signed_in(*root, endpoint, *access_token, models && !models->empty() ? models : std::nullopt);
    } else {
        signed_out(*root);
    }
    if (to_compact_json(*root) == before)
        return std::nullopt;
    return config_to_text(*root);
}

} // namespace tamsu
