zvk_bench(overlay_frame_bench SOURCES overlay_frame.cpp DEPS zvk_render zvk_bench_gpu)
