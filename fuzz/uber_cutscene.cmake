zvk_fuzz(uber_cutscene DEPS zvk_game)
