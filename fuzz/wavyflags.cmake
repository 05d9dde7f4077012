zvk_fuzz(wavyflags DEPS zvk_render)
