zvk_fuzz(fpm DEPS zvk_formats)
