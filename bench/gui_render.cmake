zvk_bench(gui_render_bench SOURCES gui_render.cpp DEPS gui gpu_test_support)
