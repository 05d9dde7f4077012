zvk_fuzz(bnk DEPS zvk_formats)
