zvk_fuzz(style_png DEPS zvk_style)
