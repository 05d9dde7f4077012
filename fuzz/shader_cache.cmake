zvk_fuzz(shader_cache DEPS gpu)
