zvk_fuzz(key_bindings DEPS zvk_vrell)
