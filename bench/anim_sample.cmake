zvk_bench(anim_sample_bench SOURCES anim_sample.cpp DEPS zvk_anim zvk_testing)
