zvk_fuzz(release_notes DEPS zvk_launcher)
