#pragma once

#include "core/web_assets/asset_packing.h"
#include "core/web_assets/asset_table.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace tamsu::testing {

struct FixtureFile {
    std::string path;
    std::string bytes;
};

// The files of a small front-end build: a page, its bundle and style sheet, a second script,
// pages for the ".html" and "/index.html" fallbacks, binary files and names that need escaping.
std::vector<FixtureFile> const& fixture_files();

// The bytes of one of fixture_files() by its path.
std::string const& fixture_bytes(std::string const& path);

// A table over packed files; the compressed bytes stay where `packed` keeps them.
FrontendAssets assets_of(PackedFrontend const& packed);

// fixture_files() written to a temporary folder (with an empty sub-folder besides) and packed as
// the build tool packs them.
class FixtureFrontend {
  public:
    FixtureFrontend();

    std::filesystem::path const& folder() const { return m_folder.path(); }
    PackedFrontend const& packed() const { return m_packed; }
    FrontendAssets const& assets() const { return m_assets; }

  private:
    TempDir m_folder;
    PackedFrontend m_packed;
    FrontendAssets m_assets;
};

} // namespace tamsu::testing
