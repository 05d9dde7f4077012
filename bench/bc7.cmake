zvk_bench(bc7_bench SOURCES bc7.cpp DEPS zvk_assets zvk_testing)
