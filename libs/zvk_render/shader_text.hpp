#pragma once
// The WGSL texts held in the library.

namespace zvk_render {

// The original look's model shader (shader.wgsl).
extern const char* const shader_wgsl;
// The overlay pass (overlay.wgsl).
extern const char* const overlay_wgsl;
// The effects pass (effects.wgsl).
extern const char* const effects_wgsl;
// The remastered look's material interface (remaster.wgsl), ending with a
// line feed; the stock material shader compiled after it
// (remaster_main.wgsl).
extern const char* const remaster_wgsl;
extern const char* const remaster_main_wgsl;
// The post pass interface (post.wgsl), ending with a line feed.
extern const char* const post_wgsl;
// The remastered passes: the shadow maps; the composite and the ambient
// occlusion, each compiled after common.wgsl; the post chain's last step,
// compiled after post.wgsl.
extern const char* const shadow_wgsl;
extern const char* const common_wgsl;
extern const char* const composite_wgsl;
extern const char* const ssao_wgsl;
extern const char* const present_wgsl;
// The light probes' projection onto spherical harmonics (probes.wgsl).
extern const char* const probes_wgsl;

}  // namespace zvk_render
