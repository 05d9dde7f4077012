zvk_fuzz(texture_index DEPS zvk_assets)
