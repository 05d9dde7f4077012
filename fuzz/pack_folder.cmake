zvk_fuzz(pack_folder DEPS zvk_packs)
