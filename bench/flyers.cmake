zvk_bench(flyers_bench SOURCES flyers.cpp DEPS zvk_game zvk_testing)
