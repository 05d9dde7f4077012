zvk_bench(hash_tree_bench SOURCES hash_tree.cpp DEPS zvk_launcher zvk_testing)
