zvk_fuzz(stun_response DEPS zvk_net SEED_DEPS zvk_testing_net)
