zvk_fuzz(speech_bank DEPS zvk_formats)
