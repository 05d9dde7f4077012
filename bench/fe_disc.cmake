zvk_bench(fe_disc_bench SOURCES fe_disc.cpp DEPS zvk_frontend zvk_testing)
