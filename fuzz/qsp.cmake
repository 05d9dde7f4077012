zvk_fuzz(qsp DEPS zvk_formats)
