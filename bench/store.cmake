find_package(CURL REQUIRED)
zvk_bench(store_bench SOURCES store.cpp store_calls.cpp store_load.cpp
  DEPS zvk_testing_store zvk_store CURL::libcurl fmt::fmt)
target_compile_definitions(store_bench PRIVATE ZVK_STORE_PROGRAM="$<TARGET_FILE:zvk-store>"
  ZVK_OAUTH_PROVIDER="${PROJECT_SOURCE_DIR}/testing/oauth_provider/provider.py")
add_dependencies(store_bench zvk-store)
