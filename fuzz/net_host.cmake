zvk_fuzz(net_host DEPS zvk_net)
