zvk_fuzz(exe DEPS zvk_formats)
