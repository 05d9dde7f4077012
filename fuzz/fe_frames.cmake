zvk_fuzz(fe_frames DEPS zvk_vrell zvk_testing)
