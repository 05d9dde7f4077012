zvk_fuzz(fx_goal_render DEPS zvk_game)
