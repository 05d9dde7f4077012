zvk_fuzz(fe_layer DEPS zvk_vrell)
