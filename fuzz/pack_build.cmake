zvk_fuzz(pack_build DEPS zvk_packs)
