zvk_fuzz(object_names DEPS zvk_frontend)
