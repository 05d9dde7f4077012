# Lua 5.4 runs the same loop beside the script machine, as its yardstick.
pkg_check_modules(LUA54 QUIET IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
  zvk_bench(vm_bench SOURCES vm.cpp DEPS zvk_vrell zvk_testing PkgConfig::LUA54)
else()
  message(STATUS "lua5.4 not found: vm_bench is not built")
endif()
