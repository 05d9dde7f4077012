zvk_fuzz(pack_archive DEPS zvk_packs)
