zvk_fuzz(vso DEPS zvk_formats)
