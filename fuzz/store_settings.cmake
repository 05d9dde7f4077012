zvk_fuzz(store_settings DEPS zvk_store)
