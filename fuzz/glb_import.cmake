zvk_fuzz(glb_import DEPS zvk_assets zvk_testing)
