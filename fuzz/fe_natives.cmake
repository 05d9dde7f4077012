zvk_fuzz(fe_natives DEPS zvk_vrell zvk_testing)
