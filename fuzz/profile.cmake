zvk_fuzz(profile DEPS zvk_packs)
