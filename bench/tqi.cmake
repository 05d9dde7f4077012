zvk_bench(tqi_bench SOURCES tqi.cpp DEPS zvk_formats zvk_testing)
