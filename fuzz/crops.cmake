zvk_fuzz(crops DEPS zvk_frontend)
