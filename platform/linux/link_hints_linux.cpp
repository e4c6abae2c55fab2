/*
 * Goes through the features WebKit lists and turns off those whose identifier is in
 * withheld_features. Names that the WebKit in use does not know match nothing and are passed over
 * without an error.
 */
#include "link_hints.h"

#include <array>
#include <string_view>

namespace tamsu::platform {

namespace {

constexpr std::array<std::string_view, 3> withheld_features = {
    "LinkPreconnect",
    "LinkPreconnectEarlyHints",
    "LinkDNSPrefetch",
};

} // namespace

void withhold_link_hints(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize index = 0; index < webkit_feature_list_get_length(features); ++index) {
        WebKitFeature* feature = webkit_feature_list_get(features, index);
        char const* identifier = webkit_feature_get_identifier(feature);
        for (std::string_view const withheld : withheld_features)
            if (identifier != nullptr && withheld == identifier)
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    // The list is ours to release, so this comes after the last use of its features.
    webkit_feature_list_unref(features);
}

} // namespace tamsu::platform
