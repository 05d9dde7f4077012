zvk_fuzz(audio DEPS zvk_formats)
