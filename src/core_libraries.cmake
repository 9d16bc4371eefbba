# The emulated PC, the engine and the headless host: the same sources for
# the program and for the web page (src/hosts/web/CMakeLists.txt).
# The emulated PC: no host, no engine.
file(GLOB LL_PC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pc/*.cpp)
add_library(ll_pc STATIC ${LL_PC_SOURCES})
target_include_directories(ll_pc PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The engine: the player itself, on the emulated PC only.
file(GLOB LL_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/screen/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runfile/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frames/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swapexec/*.cpp)
add_library(ll_engine STATIC ${LL_ENGINE_SOURCES})
target_link_libraries(ll_engine PUBLIC ll_pc)

# The headless host and what several hosts share.
file(GLOB LL_HEADLESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hosts/headless/*.cpp ${CMAKE_CURRENT_LIST_DIR}/hosts/common/*.cpp)
add_library(ll_host_headless STATIC ${LL_HEADLESS_SOURCES})
target_link_libraries(ll_host_headless PUBLIC ll_pc)
ll_strict_warnings(ll_host_headless)
