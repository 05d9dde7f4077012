zvk_fuzz(exe_check DEPS zvk_launcher)
