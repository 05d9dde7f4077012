zvk_bench(sim_checksum_bench SOURCES sim_checksum.cpp DEPS zvk_sim zvk_testing)
