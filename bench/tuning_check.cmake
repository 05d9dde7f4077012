zvk_bench(tuning_check_bench SOURCES tuning_check.cpp DEPS zvk_sim zvk_core)
