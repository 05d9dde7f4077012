zvk_bench(hud_quads_bench SOURCES hud_quads.cpp DEPS zvk_game zvk_game_data)
