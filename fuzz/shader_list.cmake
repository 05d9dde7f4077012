zvk_fuzz(shader_list DEPS zvk_packs)
