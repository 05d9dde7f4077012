zvk_fuzz(formotion DEPS zvk_formats)
