zvk_fuzz(hud_scene DEPS zvk_hud)
