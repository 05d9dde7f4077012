zvk_bench(object_names_bench SOURCES object_names.cpp DEPS zvk_frontend zvk_testing)
