zvk_fuzz(vfs DEPS zvk_assets)
