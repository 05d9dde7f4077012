zvk_fuzz(cutscene DEPS zvk_game SEED_DEPS zvk_testing)
