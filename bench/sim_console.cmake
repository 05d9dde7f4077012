zvk_bench(sim_console_bench SOURCES sim_console.cpp DEPS zvk_sim zvk_testing)
