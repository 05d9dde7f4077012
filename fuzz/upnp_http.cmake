zvk_fuzz(upnp_http DEPS zvk_net SEED_DEPS zvk_testing_net)
