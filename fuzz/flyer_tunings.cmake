zvk_fuzz(flyer_tunings DEPS zvk_game)
