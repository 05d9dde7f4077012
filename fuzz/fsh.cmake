zvk_fuzz(fsh DEPS zvk_formats)
