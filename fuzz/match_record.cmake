zvk_fuzz(match_record DEPS zvk_packs)
