zvk_fuzz(save_file DEPS zvk_launcher)
