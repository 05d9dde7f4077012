zvk_fuzz(pack_slots DEPS zvk_packs)
