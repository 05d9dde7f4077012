zvk_fuzz(authoring DEPS zvk_packs)
