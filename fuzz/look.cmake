zvk_fuzz(look DEPS zvk_render)
