#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tamsu {

// Where the vyd command lives and how it reaches PATH. Everything is read from the process's
// own environment (HOME, PATH) and the folder of the running executable.
struct ShimPlaces {
    std::optional<std::filesystem::path> binary;
    std::filesystem::path home;
    std::optional<std::string> path_value;
};

// The places of this process; "no home directory" without HOME.
Result<ShimPlaces> current_shim_places();

// {binary, shim, installed, occupied, route, profile, pathHint}; never writes anything.
Result<Json> shim_status(ShimPlaces const& places);
// Writes the shim (and, once, a marked block in ~/.profile that puts its folder on PATH).
Result<Json> install_shim(ShimPlaces const& places);

// At start, on a thread of its own: installs the shim and reports problems on standard error.
void spawn_cli_shim_installer();

} // namespace tamsu
