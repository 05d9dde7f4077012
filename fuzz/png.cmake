zvk_fuzz(png DEPS zvk_assets)
