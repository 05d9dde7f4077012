zvk_fuzz(tamplex DEPS zvk_formats)
