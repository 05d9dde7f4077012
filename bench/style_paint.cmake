zvk_bench(style_paint_bench SOURCES style_paint.cpp DEPS zvk_style zvk_testing zvk_testing_gui)
