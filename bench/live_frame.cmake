zvk_bench(live_frame_bench SOURCES live_frame.cpp DEPS zvk_game zvk_game_data zvk_bench_gpu)
