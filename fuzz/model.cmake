zvk_fuzz(model DEPS zvk_assets)
