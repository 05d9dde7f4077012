zvk_fuzz(edition_list DEPS zvk_launcher)
