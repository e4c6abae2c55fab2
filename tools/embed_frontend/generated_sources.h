#pragma once

#include "core/web_assets/asset_packing.h"

#include <filesystem>
#include <string>

namespace tamsu {

// All compressed files one after the other, in the order of the table.
std::string embedded_blob(PackedFrontend const& packed);

// Assembler text that places the blob file in read-only data between the symbols
// tamsu_frontend_assets_blob and tamsu_frontend_assets_blob_size.
std::string embedded_blob_assembler(std::filesystem::path const& blob_file);

// C++ text of the table over the blob and of embedded_frontend_assets().
std::string embedded_table_source(PackedFrontend const& packed);

} // namespace tamsu
