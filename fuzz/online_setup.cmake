zvk_fuzz(online_setup DEPS zvk_net zvk_assets ron fmt::fmt)
# The set-up and record readers alone, without the rest of the game.
target_sources(fuzz_online_setup PRIVATE ${CMAKE_SOURCE_DIR}/libs/zvk_game/online/setup.cpp
  ${CMAKE_SOURCE_DIR}/libs/zvk_game/online/record.cpp ${CMAKE_SOURCE_DIR}/libs/zvk_game/online/status.cpp)
