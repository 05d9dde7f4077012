zvk_fuzz(matchdesc DEPS zvk_formats)
