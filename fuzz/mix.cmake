zvk_fuzz(mix DEPS zvk_game)
