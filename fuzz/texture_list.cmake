zvk_fuzz(texture_list DEPS zvk_assets)
