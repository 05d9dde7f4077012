zvk_bench(sim_race_bench SOURCES sim_race.cpp DEPS zvk_sim zvk_testing_sim)
