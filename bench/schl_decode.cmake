zvk_bench(schl_decode_bench SOURCES schl_decode.cpp DEPS zvk_formats zvk_testing)
