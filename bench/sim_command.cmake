zvk_bench(sim_command_bench SOURCES sim_command.cpp DEPS zvk_game zvk_game_data zvk_testing)
