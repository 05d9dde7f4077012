zvk_fuzz(font_list DEPS zvk_text)
