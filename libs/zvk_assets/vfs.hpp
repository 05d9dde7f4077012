#pragma once
// The read-only game data view; filled in shortly.
namespace zvk_assets::vfs {}
