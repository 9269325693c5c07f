# The rest of libzoBase: threads, operating-system queries and network time, the INI reader,
# frame buffers and speech output.
target_sources(zoBase PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/zothread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zoos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zoini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zoframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zotts.cpp)
target_link_libraries(zoBase PRIVATE ${CMAKE_DL_LIBS})

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZO_ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
target_link_libraries(zoBase PRIVATE PkgConfig::ZO_ESPEAK)
# The sound device; without it speech is still made (and paced) but not heard.
pkg_check_modules(ZO_ALSA IMPORTED_TARGET alsa)
if(ZO_ALSA_FOUND)
  target_link_libraries(zoBase PRIVATE PkgConfig::ZO_ALSA)
  target_compile_definitions(zoBase PRIVATE ZO_TTS_ALSA)
endif()
