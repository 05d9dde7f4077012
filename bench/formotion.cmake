zvk_bench(formotion_bench SOURCES formotion.cpp DEPS zvk_formats zvk_testing)
