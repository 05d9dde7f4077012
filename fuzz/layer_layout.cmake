zvk_fuzz(layer_layout DEPS zvk_frontend)
