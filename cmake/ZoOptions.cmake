# One INTERFACE target carries the language standard and the warnings for every target of ours.
add_library(zo_options INTERFACE)
target_compile_features(zo_options INTERFACE cxx_std_20)
target_compile_options(zo_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Exported symbols of the shared libraries are explicit.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(ZO_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address;undefined' or 'thread'")
# ZO_SANITIZE_FLAGS: the same as one command-line text, for projects built apart from this one
# against our libraries (tests/package): a sanitised library wants a sanitised program.
set(ZO_SANITIZE_FLAGS "")
if(ZO_SANITIZE)
  list(JOIN ZO_SANITIZE "," _zo_san)
  add_compile_options(-fsanitize=${_zo_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_zo_san})
  set(ZO_SANITIZE_FLAGS
      "-fsanitize=${_zo_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
endif()

# Registers a test that opens sockets: it runs only inside a private network namespace.
# zo_add_netns_test(NAME name COMMAND cmd... [TOPOLOGY single|pair|triple])
function(zo_add_netns_test)
  cmake_parse_arguments(A "" "NAME;TOPOLOGY" "COMMAND" ${ARGN})
  if(NOT A_TOPOLOGY)
    set(A_TOPOLOGY single)
  endif()
  add_test(NAME ${A_NAME}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run --topology ${A_TOPOLOGY} -- ${A_COMMAND})
  set_tests_properties(${A_NAME} PROPERTIES SKIP_RETURN_CODE 77 LABELS netns)
endfunction()

# Publishes the calling folder to a target's users as "<folder>/<name>.h" and nothing beside it:
# the include root holds only a link named after the folder, so an include of a folder the
# target does not link (an upward include, say "app/settings.h" in a core file) fails to compile.
# zo_publish_folder(target)
function(zo_publish_folder target)
  get_filename_component(name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/zo-include/${name})
  if(NOT EXISTS ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
