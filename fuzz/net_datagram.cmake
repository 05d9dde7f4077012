zvk_fuzz(net_datagram DEPS zvk_net)
