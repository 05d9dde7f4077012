zvk_fuzz(skl DEPS zvk_formats)
