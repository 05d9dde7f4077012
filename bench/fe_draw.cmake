zvk_bench(fe_draw_bench SOURCES fe_draw.cpp DEPS zvk_vrell zvk_testing)
