zvk_fuzz(gro DEPS zvk_assets)
