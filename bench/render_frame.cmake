zvk_bench(render_frame_bench SOURCES render_frame.cpp DEPS zvk_render zvk_bench_scene)
