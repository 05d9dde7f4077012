zvk_bench(vm_bench SOURCES vm.cpp DEPS zvk_vrell zvk_testing)
