zvk_fuzz(mpf DEPS zvk_formats)
