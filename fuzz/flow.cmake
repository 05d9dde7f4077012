zvk_fuzz(flow DEPS zvk_formats)
