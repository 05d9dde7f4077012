zvk_bench(audio_tick_bench SOURCES audio_tick.cpp DEPS zvk_game zvk_testing zvk_testing_sim zvk_game_data)
