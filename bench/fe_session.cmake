zvk_bench(fe_session_bench SOURCES fe_session.cpp DEPS zvk_frontend zvk_game_data zvk_testing)
