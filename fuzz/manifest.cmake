zvk_fuzz(manifest DEPS zvk_packs)
