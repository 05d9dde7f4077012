zvk_bench(commentary_next_bench SOURCES commentary_next.cpp DEPS zvk_game zvk_testing)
