zvk_bench(text_run_bench SOURCES text_run.cpp DEPS zvk_text zvk_testing fmt::fmt)
