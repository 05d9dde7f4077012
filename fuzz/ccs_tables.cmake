zvk_fuzz(ccs_tables DEPS zvk_game)
