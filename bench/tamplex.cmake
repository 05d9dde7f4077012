zvk_bench(tamplex_bench SOURCES tamplex.cpp DEPS zvk_formats zvk_testing)

# zlib and LZ4 decode the same data beside Tamplex, as the rates a user could
# pick instead; only this benchmark links them.
find_package(ZLIB QUIET)
find_path(LZ4_INCLUDE_DIR lz4.h)
find_library(LZ4_LIBRARY lz4)
if(ZLIB_FOUND AND LZ4_INCLUDE_DIR AND LZ4_LIBRARY)
  target_compile_definitions(tamplex_bench PRIVATE ZVK_BENCH_ZLIB_LZ4=1)
  target_include_directories(tamplex_bench SYSTEM PRIVATE ${LZ4_INCLUDE_DIR})
  target_link_libraries(tamplex_bench PRIVATE ZLIB::ZLIB ${LZ4_LIBRARY})
else()
  message(STATUS "zlib or LZ4 not found: the Tamplex benchmark runs without them")
endif()
