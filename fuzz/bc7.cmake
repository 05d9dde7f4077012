zvk_fuzz(bc7 DEPS zvk_assets)
