zvk_fuzz(memcard DEPS zvk_vrell zvk_testing)
