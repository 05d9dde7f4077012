zvk_fuzz(upnp_service DEPS zvk_net)
