zvk_bench(probe_bake_bench SOURCES probe_bake.cpp DEPS zvk_render zvk_bench_scene zvk_bench_match fmt::fmt)
