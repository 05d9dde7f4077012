zvk_fuzz(net_session DEPS zvk_net)
