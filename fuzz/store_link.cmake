zvk_fuzz(store_link DEPS zvk_launcher)
