zvk_bench(glb_load_bench SOURCES glb_load.cpp DEPS zvk_assets zvk_testing)
