zvk_fuzz(glb DEPS zvk_assets)
