zvk_fuzz(stadium_config DEPS zvk_packs)
