zvk_bench(cs_script_bench SOURCES cs_script.cpp DEPS zvk_formats zvk_testing)
