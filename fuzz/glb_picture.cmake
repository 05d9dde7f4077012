zvk_fuzz(glb_picture DEPS zvk_assets)
