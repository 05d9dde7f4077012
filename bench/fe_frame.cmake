zvk_bench(fe_frame_bench SOURCES fe_frame.cpp DEPS zvk_vrell zvk_testing)
