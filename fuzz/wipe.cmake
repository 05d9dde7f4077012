zvk_fuzz(wipe DEPS zvk_vrell)
