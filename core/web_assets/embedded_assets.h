#pragma once

#include "core/web_assets/asset_table.h"

namespace tamsu {

// The front end's files compiled into the program. The build tool embed_frontend generates the
// definition; link the target tamsu_frontend_assets_embedded to have it.
FrontendAssets const& embedded_frontend_assets();

} // namespace tamsu
