zvk_fuzz(fas DEPS zvk_anim)
