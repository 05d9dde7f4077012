zvk_fuzz(console DEPS zvk_sim)
