zvk_fuzz(store_target DEPS zvk_store)
