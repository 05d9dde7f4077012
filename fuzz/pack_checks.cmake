zvk_fuzz(pack_checks DEPS zvk_packs)
