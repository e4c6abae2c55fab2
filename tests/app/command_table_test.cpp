/*
 * Checks the command table as plain data, without running a command. One test looks at the names,
 * the bodies and a tally by owner and execution, the other at which parameters come from the
 * application or its states. The expected figures are literals, so adding a command or moving it
 * to another owner needs a matching change here.
 */
#include "app/commands/command_spec.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tamsu {
namespace {

TEST(CommandTable, has_every_command_once_with_its_execution_and_owner) {
    auto const table = command_table();
    std::set<std::string_view> names;
    std::map<Owner, std::pair<int, int>> by_owner; // in place, task
    for (CommandSpec const& spec : table) {
        // The insertion reports false when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        EXPECT_GE(spec.name.size(), 8u) << spec.name;
        EXPECT_LE(spec.name.size(), 29u) << spec.name;
        EXPECT_EQ(spec.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos)
            << spec.name;
        EXPECT_NE(spec.body, nullptr) << spec.name;
        // The pair starts at zero when an owner is first met. An owner without commands gets no
        // entry, and the comparison below would notice it missing.
        auto& counts = by_owner[spec.owner];
        (spec.execution == Execution::InPlace ? counts.first : counts.second) += 1;
    }
    EXPECT_EQ(table.size(), 158u);
    // The pairs add up to 35 in place and 123 as tasks, together the 158 above. A command moved
    // between owners keeps that total and shows only here.
    std::map<Owner, std::pair<int, int>> const expected = {
        {Owner::Shell, {1, 0}},        {Owner::Workspace, {9, 29}},
        {Owner::AgentRuntime, {4, 9}}, {Owner::AgentConfiguration, {0, 28}},
        {Owner::Kernels, {1, 9}},      {Owner::Provenance, {0, 3}},
        {Owner::Runs, {0, 12}},        {Owner::Gateway, {0, 3}},
        {Owner::Terminals, {10, 6}},   {Owner::McpBrowser, {4, 7}},
        {Owner::Compute, {6, 11}},     {Owner::Account, {0, 6}},
    };
    EXPECT_EQ(by_owner, expected);
}

TEST(CommandTable, supplies_the_application_and_states_where_declared) {
    int takes_app = 0;
    std::vector<std::string_view> only_states;
    std::vector<std::string_view> nothing_supplied;
    std::vector<std::string_view> no_parameters;
    std::map<std::string_view, std::vector<std::string_view>> state_keys;
    for (CommandSpec const& spec : command_table()) {
        bool app = false;
        bool states = false;
        for (Param const& param : spec.params) {
            app = app || param.source == Source::App;
            if (param.source == Source::State) {
                states = true;
                state_keys[spec.name].push_back(param.key);
            }
        }
        // Adds one per command, however many of its parameters are the application.
        takes_app += app;
        if (states && !app)
            only_states.push_back(spec.name);
        if (!app && !states)
            nothing_supplied.push_back(spec.name);
        if (spec.params.empty())
            no_parameters.push_back(spec.name);
    }
    EXPECT_EQ(takes_app, 137);
    std::ranges::sort(only_states);
    EXPECT_EQ(only_states, (std::vector<std::string_view>{"awake_active", "awake_hold", "system_resources"}));
    // The three groups do not overlap and cover the table: 137 + 3 + 18 = 158. The ten commands
    // without parameters below are among these 18.
    EXPECT_EQ(nothing_supplied.size(), 18u);
    std::ranges::sort(no_parameters);
    EXPECT_EQ(no_parameters, (std::vector<std::string_view>{
                                 "browser_mcp_bin", "cli_shim_status", "detect_chrome", "detect_user_browser",
                                 "install_cli_shim", "listening_ports", "runtime_password",
                                 "ssh_sharing_supported", "tamsu_device_start", "zen_models"}));
    // The keys stay in parameter order and are not sorted, so swapping two state parameters fails
    // here.
    EXPECT_EQ(state_keys["record_run"], (std::vector<std::string_view>{"state", "provState"}));
    EXPECT_EQ(state_keys["system_resources"], (std::vector<std::string_view>{"terminals", "kernels"}));
}

} // namespace
} // namespace tamsu
