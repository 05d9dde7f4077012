zvk_fuzz(btf DEPS zvk_formats)
