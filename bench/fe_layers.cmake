zvk_bench(fe_layers_bench SOURCES fe_layers.cpp DEPS zvk_vrell)
