zvk_fuzz(release_list DEPS zvk_launcher)
