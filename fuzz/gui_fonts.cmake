zvk_fuzz(gui_fonts DEPS gui)
