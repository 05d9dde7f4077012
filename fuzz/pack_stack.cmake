zvk_fuzz(pack_stack DEPS zvk_packs)
