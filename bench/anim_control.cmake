zvk_bench(anim_control_bench SOURCES anim_control.cpp DEPS zvk_anim zvk_testing)
