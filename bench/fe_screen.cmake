zvk_bench(fe_screen_bench SOURCES fe_screen.cpp DEPS zvk_vrell zvk_testing)
