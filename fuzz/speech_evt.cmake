zvk_fuzz(speech_evt DEPS zvk_formats)
