zvk_fuzz(wgsl DEPS wgsl)
