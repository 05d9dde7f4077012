zvk_fuzz(save_rules DEPS zvk_packs)
