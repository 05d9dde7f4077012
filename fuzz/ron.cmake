zvk_fuzz(ron DEPS ron SEED_DEPS zvk_settings)
