zvk_bench(fe_host_bench SOURCES fe_host.cpp DEPS zvk_vrell zvk_testing)
