zvk_fuzz(screens_lst DEPS zvk_formats)
