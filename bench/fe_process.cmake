zvk_bench(fe_process_bench SOURCES fe_process.cpp DEPS zvk_vrell zvk_testing)
