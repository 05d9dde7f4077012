zvk_fuzz(ffn DEPS zvk_formats)
