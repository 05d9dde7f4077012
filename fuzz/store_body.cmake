zvk_fuzz(store_body DEPS zvk_store SEED_DEPS zvk_testing_store)
