zvk_fuzz(vocelle DEPS zvk_formats)
