zvk_fuzz(settings DEPS zvk_settings)
