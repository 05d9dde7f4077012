zvk_fuzz(anim_stream DEPS zvk_assets)
