zvk_bench(mixer_bench SOURCES mixer.cpp DEPS zvk_audio)
