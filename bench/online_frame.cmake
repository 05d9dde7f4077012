zvk_bench(online_frame_bench SOURCES online_frame.cpp DEPS zvk_game zvk_testing zvk_game_data)
