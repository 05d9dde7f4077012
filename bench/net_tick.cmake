zvk_bench(net_tick_bench SOURCES net_tick.cpp DEPS zvk_net)
