zvk_bench(tamplex_bench SOURCES tamplex.cpp DEPS zvk_formats zvk_testing)
