zvk_bench(fsh_decode_bench SOURCES fsh_decode.cpp DEPS zvk_formats zvk_testing)
