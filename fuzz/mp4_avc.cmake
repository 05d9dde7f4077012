zvk_fuzz(mp4_avc DEPS zvk_video)
