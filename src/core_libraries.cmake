# The emulated PC, the engine and the headless host: the same sources for
# the program and for the web page (src/hosts/web/CMakeLists.txt).
# The emulated PC: no host, no engine.
file(GLOB LL_PC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pc/*.cpp)
add_library(ll_pc STATIC ${LL_PC_SOURCES})
target_include_directories(ll_pc PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The runtime format: its definitions and record views, the frame decoder
# over any byte source, the section cache. On the emulated PC only; the
# engine and loomer both build on it.
file(GLOB LL_RUNFILE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/runfile/*.cpp)
add_library(ll_runfile STATIC ${LL_RUNFILE_SOURCES})
target_link_libraries(ll_runfile PUBLIC ll_pc)

# The engine: the player itself, on the runtime format and the emulated PC.
file(GLOB LL_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/screen/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frames/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swapexec/*.cpp)
add_library(ll_engine STATIC ${LL_ENGINE_SOURCES})
target_link_libraries(ll_engine PUBLIC ll_runfile ll_pc)

# What several hosts share: key names, the PC's pairs of host keys, the
# forwarding base of wrapper hosts, the ANSI screen renderer.
file(GLOB LL_HOST_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hosts/common/*.cpp)
add_library(ll_host_common STATIC ${LL_HOST_COMMON_SOURCES})
target_link_libraries(ll_host_common PUBLIC ll_pc)

# The headless host.
file(GLOB LL_HEADLESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hosts/headless/*.cpp)
add_library(ll_host_headless STATIC ${LL_HEADLESS_SOURCES})
target_link_libraries(ll_host_headless PUBLIC ll_host_common ll_pc)
