zvk_bench(remaster_frame_bench SOURCES remaster_frame.cpp DEPS zvk_render zvk_bench_scene zvk_bench_match fmt::fmt)
