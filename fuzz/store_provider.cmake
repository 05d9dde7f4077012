zvk_fuzz(store_provider DEPS zvk_store)
