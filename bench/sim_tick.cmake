zvk_bench(sim_tick_bench SOURCES sim_tick.cpp DEPS zvk_sim zvk_testing zvk_testing_sim)
