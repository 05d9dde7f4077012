zvk_fuzz(ccd DEPS zvk_formats)
