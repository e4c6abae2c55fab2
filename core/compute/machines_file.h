#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// What the last probe that reached a machine found of its lasting capabilities.
struct Caps {
    std::optional<std::uint32_t> cores;
    std::optional<std::uint64_t> mem_total_bytes;
    std::vector<std::string> gpus;
    std::optional<std::string> slurm;

    bool operator==(Caps const&) const = default;
};

// One remote machine of the user's list, told apart by `host` byte for byte.
struct Machine {
    std::string host;
    std::optional<std::string> label;
    std::optional<Caps> caps;

    bool operator==(Machine const&) const = default;
};

// The machines file's content, strictly: unknown keys are ignored, anything else that does not
// fit (a wrong type, a repeated key, an integer too wide, negative or written with an exponent)
// makes the whole text invalid.
std::optional<std::vector<Machine>> parse_machines_file(std::string_view text);
// The compact form the file is written in: keys in their fixed order, nulls and empty lists
// written out, no white space at all.
std::string serialize_machines_file(std::vector<Machine> const& machines);
Json machine_json(Machine const& machine);

// The base folder's .veyra/compute.json.
Result<std::filesystem::path> machines_file_path(AppEnv const& env);

// The list. Only a missing file is the empty list (after a one-time migration of the older
// hpc.json); a file that cannot be read, is not UTF-8 or is not a valid list is an error, so that
// nothing ever writes over machines it could not read.
Result<std::vector<Machine>> read_machines_file(AppEnv const& env);

// Replaces the file through a temporary file of a unique name and a rename. The reader's pair, for
// a caller that stores a whole list; adding and removing a machine store under the lock they
// already hold instead, and so do not come through here.
Result<void> write_machines_file(AppEnv const& env, std::vector<Machine> const& machines);

// Copies the machines file byte for byte into the active workspace's .veyra folder, or removes
// that copy when there is no machines file to copy. Silent: every failure leaves things as they
// are. Folders are compared as files (device and inode), never by their text, and nothing is
// written through a link in the workspace.
void carry_compute_machines(AppEnv const& env);

// Adds a machine at the end of the list, or sets the label of the first one with this host when
// a label is given; then refreshes the workspace's copy.
Result<void> add_compute_machine(AppEnv const& env, std::string const& host,
                                 std::optional<std::string> const& label);
// Removes every machine with this host (no host check, so that any entry can go); then refreshes
// the workspace's copy.
Result<void> remove_compute_machine(AppEnv const& env, std::string_view host);

// Gives the first machine with this host the caps of a probe that reached it, when the list can
// be read and holds one; then refreshes the workspace's copy in every case. Never adds a machine
// and reports nothing.
void store_probe_caps(AppEnv const& env, std::string_view host, Caps const& caps);

} // namespace tamsu
