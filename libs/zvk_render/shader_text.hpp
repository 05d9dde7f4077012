#pragma once
// The WGSL texts held in the library.

namespace zvk_render {

// The original look's model shader (shader.wgsl).
extern const char* const shader_wgsl;
// The overlay pass (overlay.wgsl).
extern const char* const overlay_wgsl;
// The effects pass (effects.wgsl).
extern const char* const effects_wgsl;

}  // namespace zvk_render
