zvk_fuzz(fx_blocks DEPS zvk_game)
