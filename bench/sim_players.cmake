zvk_bench(sim_players_bench SOURCES sim_players.cpp DEPS zvk_sim zvk_testing)
