zvk_fuzz(store_picture DEPS zvk_store)
