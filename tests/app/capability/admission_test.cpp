/*
 * Fixes which calls are admitted by command, window label and page origin, and how label patterns
 * match. The tests go through refusal(), which turns the result of admit_call into an optional
 * text, so that admission and the exact wording of a refusal are checked in one comparison. Plugin
 * operations depend on grants and on the label, while a command without the plugin prefix depends
 * on the origin alone.
 */
#include "app/capability/capability.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tamsu {
namespace {

// The viewer prefix followed by a UUID, as an example of a long label that the star has to cover.
constexpr std::string_view viewer_label = "viewer-3f2b8c1e-9d4a-4e57-b6a1-0c2d7e8f9a10";

// No value means that the call was admitted. The error text is read only after a refusal, when
// there is one.
std::optional<std::string> refusal(std::string_view command, std::string_view label, PageOrigin origin) {
    auto const admitted = admit_call(command, label, origin);
    if (admitted)
        return std::nullopt;
    return admitted.error().text();
}

TEST(CapabilityAdmission, windows_of_the_capability_may_call_each_granted_operation) {
    // The bare "viewer-" belongs here because the star in a pattern such as "viewer-*" also
    // matches an empty run.
    for (std::string_view const label :
         {std::string_view("main"), viewer_label, std::string_view("viewer-")}) {
        // The keys come from the program's own list, so a newly granted operation is covered
        // without a change here.
        for (std::string_view const key : granted_operation_keys())
            EXPECT_EQ(refusal(key, label, PageOrigin::Local), std::nullopt) << key << " on " << label;
    }
}

// These labels are near misses: "viewer" lacks the hyphen, "main-2" and "xviewer-1" have extra
// characters at one end, and "Main" differs in case.
TEST(CapabilityAdmission, other_windows_may_call_no_granted_operation) {
    for (std::string_view const label : {"viewer", "settings", "", "main-2", "Main", "xviewer-1"}) {
        for (std::string_view const key : granted_operation_keys()) {
            EXPECT_EQ(refusal(key, label, PageOrigin::Local),
                      std::string(key) + " not allowed on window \"" + std::string(label) + "\"");
        }
    }
}

// Keys are compared whole and exactly. "plugin:window|close " with its trailing space,
// "plugin:window|" without an operation and the longer "plugin:core:window|close" are all refused,
// although plugin:window|close itself is known.
TEST(CapabilityAdmission, operations_outside_the_grants_are_refused_to_the_main_window) {
    for (std::string_view const key :
         {"plugin:dialog|open", "plugin:shell|open", "plugin:process|exit", "plugin:window|set_title",
          "plugin:window|minimize", "plugin:clipboard-manager|read_image", "plugin:window|close ",
          "plugin:window|", "plugin:", "plugin:core:window|close"}) {
        EXPECT_EQ(refusal(key, "main", PageOrigin::Local),
                  std::string(key) + " not allowed on window \"main\"");
    }
}

// The origin is judged before the grants: plugin:shell|open is not granted to the main window even
// on a local page, yet here the refusal names the remote page and not the window.
TEST(CapabilityAdmission, a_remote_page_may_call_nothing_even_in_the_main_window) {
    struct Case {
        std::string_view command;
        std::string_view refusal;
    };
    Case const cases[] = {
        {"plugin:window|close", "plugin:window|close not allowed from a remote page"},
        {"plugin:updater|check", "plugin:updater|check not allowed from a remote page"},
        {"plugin:shell|open", "plugin:shell|open not allowed from a remote page"},
        {"list_projects", "Command list_projects not allowed by ACL"},
    };
    for (std::string_view const label : {std::string_view("main"), viewer_label}) {
        for (auto const& [command, text] : cases)
            EXPECT_EQ(refusal(command, label, PageOrigin::Remote), text) << label;
    }
}

// The labels "settings" and "" are refused all granted plugin operations above, yet may call
// list_projects from a local page. A remote page is refused under each of them with the same text.
TEST(CapabilityAdmission, own_commands_are_admitted_from_any_window_of_a_local_page) {
    for (std::string_view const label :
         {std::string_view("main"), viewer_label, std::string_view("settings"), std::string_view("")}) {
        EXPECT_EQ(refusal("list_projects", label, PageOrigin::Local), std::nullopt) << label;
        EXPECT_EQ(refusal("list_projects", label, PageOrigin::Remote),
                  "Command list_projects not allowed by ACL")
            << label;
    }
}

// A pattern has to cover the whole label, so "a*b*c" does not match "abcd". Characters that are
// special in shell patterns, such as the question mark and brackets, stand for themselves.
TEST(CapabilityLabels, star_matches_any_run_and_everything_else_only_itself) {
    struct Case {
        std::string_view pattern;
        std::string_view label;
        bool matches;
    };
    // "*-end" against "a-end-end" needs a matcher that goes back: stopping at the first "-end"
    // leaves another "-end" over, so the star has to take "a-end". In the same way the second star
    // of "a*b*c" must run past the later b in "aXbYbZc".
    Case const cases[] = {
        {"main", "main", true},
        {"main", "mai", false},
        {"main", "mains", false},
        {"main", "Main", false},
        {"main", "", false},
        {"viewer-*", "viewer-", true},
        {"viewer-*", "viewer-42", true},
        {"viewer-*", "viewer-a-*-b", true},
        {"viewer-*", "viewer", false},
        {"viewer-*", "xviewer-1", false},
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"**", "a", true},
        {"*-end", "a-end-end", true},
        {"*-end", "a-end-", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "acb", false},
        {"a*b*c", "abcd", false},
        {"a?c", "abc", false},
        {"a?c", "a?c", true},
        {"[ab]", "a", false},
    };
    for (auto const& [pattern, label, matches] : cases)
        EXPECT_EQ(label_matches(pattern, label), matches) << pattern << " / " << label;
}

} // namespace
} // namespace tamsu
