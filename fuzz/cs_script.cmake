zvk_fuzz(cs_script DEPS zvk_formats)
