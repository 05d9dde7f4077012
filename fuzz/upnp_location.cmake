zvk_fuzz(upnp_location DEPS zvk_net)
