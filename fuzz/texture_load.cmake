zvk_fuzz(texture_load DEPS zvk_assets)
