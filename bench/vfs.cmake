zvk_bench(vfs_bench SOURCES vfs.cpp DEPS zvk_assets zvk_testing)
