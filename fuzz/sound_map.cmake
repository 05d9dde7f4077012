zvk_fuzz(sound_map DEPS zvk_formats)
