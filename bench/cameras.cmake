zvk_bench(cameras_bench SOURCES cameras.cpp DEPS zvk_game zvk_sim)
