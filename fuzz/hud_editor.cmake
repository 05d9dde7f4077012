zvk_fuzz(hud_editor DEPS zvk_studio zvk_hud)
