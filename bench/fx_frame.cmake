zvk_bench(fx_frame_bench SOURCES fx_frame.cpp DEPS zvk_game)
