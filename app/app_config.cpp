/*
 * Turns the JSON text of the configuration into an AppConfig. Text that does not parse comes back
 * as the parser's error. A missing member or one of the wrong type makes the JSON library throw
 * instead, and parse_app_config catches that and answers an error; window_from has no handler and
 * relies on its caller's.
 */
#include "app/app_config.h"

namespace tamsu {

namespace {

Result<platform::WindowSpec> window_from(Json const& window) {
    platform::WindowSpec spec;
    spec.label = window.at("label").get<std::string>();
    spec.path = "/" + window.at("url").get<std::string>();
    spec.title = window.at("title").get<std::string>();
    spec.width = window.at("width").get<int>();
    spec.height = window.at("height").get<int>();
    // The minimum sizes may be left out and then count as 0; the members above are required, so
    // leaving one out throws.
    spec.min_width = window.value("minWidth", 0);
    spec.min_height = window.value("minHeight", 0);
    return spec;
}

} // namespace

Result<AppConfig> parse_app_config(std::string_view json_text) {
    Json const json = TRY(parse_json(json_text));
    try {
        AppConfig config;
        config.product_name = json.at("productName").get<std::string>();
        config.version = json.at("version").get<std::string>();
        config.identifier = json.at("identifier").get<std::string>();
        auto const& windows = json.at("windows");
        // Checked before at(0), so an empty list gets this message and not the library's
        // out-of-range text.
        if (windows.size() != 1)
            return Error("the configuration must list exactly one window");
        config.main_window = TRY(window_from(windows.at(0)));
        config.sidecars = json.at("sidecars").get<std::vector<std::string>>();
        config.updater = json.at("plugins").at("updater");
        config.package = json.at("package");
        return config;
    } catch (Json::exception const& exception) {
        return Error(std::string("invalid application configuration: ") + exception.what());
    }
}

} // namespace tamsu
