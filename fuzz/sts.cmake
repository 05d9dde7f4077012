zvk_fuzz(sts DEPS zvk_vrell)
