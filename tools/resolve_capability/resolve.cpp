/*
 * Works out which operation keys the capability grants. The manifests are indexed by area, every
 * default set is expanded once as a check, and then the capability's own references are expanded
 * into allowed and denied keys. The grants are the allowed keys less the denied ones.
 */
#include "tools/resolve_capability/resolve.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace tamsu::resolver {

namespace {

constexpr std::string_view core_prefix = "core:";

using AreaIndex = std::map<std::string, AreaManifest const*, std::less<>>;

// The two sets stay apart until all references are expanded, so a denial wins whatever the order
// of the references. Being ordered sets, they also drop duplicates and give set_difference the
// sorted input it needs.
struct Expansion {
    std::set<std::string> allowed;
    std::set<std::string> denied;
};

class Expander {
  public:
    // The index holds pointers to the manifests, so these must outlive the expander and stay where
    // they are in memory.
    explicit Expander(AreaIndex areas) : m_areas(std::move(areas)) {}

    // `place` says where the reference is written, for the error text.
    Result<void> expand(Reference const& reference, std::string_view place, Expansion& expansion) {
        auto const area = m_areas.find(reference.area);
        if (area == m_areas.end())
            return unknown(reference, place);
        AreaManifest const& manifest = *area->second;
        if (auto const permission = manifest.permissions.find(reference.name);
            permission != manifest.permissions.end()) {
            for (auto const& operation : permission->second.allow)
                expansion.allowed.insert(operation_key(manifest.area, operation));
            for (auto const& operation : permission->second.deny)
                expansion.denied.insert(operation_key(manifest.area, operation));
            return {};
        }
        // Besides the permissions in the map, the default set is the one thing a reference can
        // name.
        if (reference.name != "default")
            return unknown(reference, place);
        return expand_default_set(manifest, expansion);
    }

    // Calls expand for each member, which comes back here when a member is itself a default set;
    // m_open_sets is the path taken so far.
    Result<void> expand_default_set(AreaManifest const& manifest, Expansion& expansion) {
        std::string const set = manifest.area + ":default";
        // Meeting a set that is still open means a cycle. If `a:default` includes `b:default` and
        // that includes `a:default`, the chain reads `a:default -> b:default -> a:default`; sets
        // opened before the cycle's start are left out.
        if (auto const open = std::ranges::find(m_open_sets, set); open != m_open_sets.end()) {
            std::string chain;
            for (auto it = open; it != m_open_sets.end(); ++it)
                chain += *it + " -> ";
            return Error("permission sets include each other: " + chain + set);
        }
        m_open_sets.push_back(set);
        for (auto const& member : manifest.default_set)
            TRY(expand(member, "set `" + set + "`", expansion));
        // Closing the set lets it be reached again by another path, which is no cycle. An error
        // returns before this line and leaves the set open, so an expander must not be used
        // further after a failure.
        m_open_sets.pop_back();
        return {};
    }

  private:
    static Error unknown(Reference const& reference, std::string_view place) {
        return Error("unknown permission `" + reference.text() + "` in " + std::string(place));
    }

    AreaIndex m_areas;
    // The sets being expanded, outermost first.
    std::vector<std::string> m_open_sets;
};

std::string_view short_area_name(std::string_view area) {
    if (area.starts_with(core_prefix))
        area.remove_prefix(core_prefix.size());
    return area;
}

// Two areas whose keys would look alike (as "window" and "core:window") would merge their grants.
Result<AreaIndex> index_areas(std::vector<AreaManifest> const& manifests) {
    AreaIndex areas;
    // Maps the short name to the full one, as views into the manifests' strings. With `window`
    // indexed first, `core:window` shortens to the same key, the insert fails and both full names
    // go into the error.
    std::map<std::string_view, std::string_view> short_names;
    for (auto const& manifest : manifests) {
        if (!areas.emplace(manifest.area, &manifest).second)
            return Error("area `" + manifest.area + "` has two permission files");
        auto const [other, inserted] = short_names.emplace(short_area_name(manifest.area), manifest.area);
        if (!inserted)
            return Error("areas `" + std::string(other->second) + "` and `" + manifest.area +
                         "` would share the operation keys of `" + std::string(other->first) + "`");
    }
    return areas;
}

} // namespace

std::string operation_key(std::string_view area, std::string_view operation) {
    return "plugin:" + std::string(short_area_name(area)) + "|" + std::string(operation);
}

Result<Grants> resolve_grants(CapabilityFile const& capability, std::vector<AreaManifest> const& manifests) {
    Expander expander(TRY(index_areas(manifests)));
    for (auto const& manifest : manifests) {
        // Only success or failure matters in this pass; the keys are collected apart so that they
        // do not leak into the capability's grants.
        Expansion unused;
        TRY(expander.expand_default_set(manifest, unused));
    }

    Expansion expansion;
    for (auto const& reference : capability.permissions)
        TRY(expander.expand(reference, "the capability", expansion));

    Grants grants{.operation_keys = {}, .window_patterns = capability.window_patterns};
    // With `plugin:window|close` and `plugin:window|show` allowed and the first also denied, only
    // `plugin:window|show` is left. A denied key that nothing allows has no effect, and the output
    // keeps the sets' order.
    std::ranges::set_difference(expansion.allowed, expansion.denied,
                                std::back_inserter(grants.operation_keys));
    return grants;
}

} // namespace tamsu::resolver
