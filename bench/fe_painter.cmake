zvk_bench(fe_painter_bench SOURCES fe_painter.cpp DEPS zvk_game zvk_game_data zvk_bench_gpu)
