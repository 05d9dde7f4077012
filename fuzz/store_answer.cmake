zvk_fuzz(store_answer DEPS zvk_launcher)
