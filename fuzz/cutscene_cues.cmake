zvk_fuzz(cutscene_cues DEPS zvk_game zvk_game_data)
