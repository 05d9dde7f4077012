zvk_fuzz(heightmap DEPS zvk_formats)
