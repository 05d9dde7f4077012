zvk_fuzz(texture_layers DEPS zvk_assets)
