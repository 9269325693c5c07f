# Core of libzoBase: synchronisation, file/disk/clock helpers, Base64 and text helpers.
target_sources(zoBase PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/zosynchronize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zofile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zocoreutf8.h
  ${CMAKE_CURRENT_LIST_DIR}/src/zobase64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zostring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/zobase/zobase64.h
  ${CMAKE_CURRENT_LIST_DIR}/include/zobase/zostring.h)
find_package(Iconv)
if(Iconv_FOUND AND NOT Iconv_IS_BUILT_IN)
  target_link_libraries(zoBase PRIVATE Iconv::Iconv)
endif()
