zvk_fuzz(schl DEPS zvk_formats)
