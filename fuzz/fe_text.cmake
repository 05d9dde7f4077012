zvk_fuzz(fe_text DEPS zvk_vrell zvk_testing)
