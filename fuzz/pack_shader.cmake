zvk_fuzz(pack_shader DEPS zvk_render)
