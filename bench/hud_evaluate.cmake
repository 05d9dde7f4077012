zvk_bench(hud_evaluate_bench SOURCES hud_evaluate.cpp DEPS zvk_hud)
