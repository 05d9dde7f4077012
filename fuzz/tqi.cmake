zvk_fuzz(tqi DEPS zvk_formats)
