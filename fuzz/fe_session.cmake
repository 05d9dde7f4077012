zvk_fuzz(fe_session DEPS zvk_frontend zvk_game_data zvk_testing)
