zvk_fuzz(fx_groups DEPS zvk_game)
