find_package(CURL REQUIRED)
zvk_bench(store_bench SOURCES store.cpp DEPS zvk_testing_store CURL::libcurl fmt::fmt)
target_compile_definitions(store_bench PRIVATE ZVK_STORE_PROGRAM="$<TARGET_FILE:zvk-store>")
add_dependencies(store_bench zvk-store)
