zvk_bench(crops_cut_bench SOURCES crops_cut.cpp DEPS zvk_frontend)
