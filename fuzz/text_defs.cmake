zvk_fuzz(text_defs DEPS zvk_formats)
