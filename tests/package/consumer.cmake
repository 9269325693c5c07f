# Builds and runs the consumer project against libraries installed under a root of its own.
#   cmake -DSOURCE=<consumer folder> -DWORK=<scratch folder>
#         (-DBUILD=<build tree> to install from | -DROOT=<root holding usr/ already>)
#         [-DFLAGS=<compiler and linker flags of the consumer, e.g. the libraries' sanitizer>]
#         -P consumer.cmake
# With BUILD the components libzobase, libzolog and dev are installed into WORK/root/usr first;
# with ROOT (say, the packages unpacked with dpkg-deb -x) that tree is used as it is.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
if(BUILD)
  set(ROOT ${WORK}/root)
  foreach(component libzobase libzolog dev)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component ${component}
                            --prefix ${ROOT}/usr
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "installing ${component} failed")
    endif()
  endforeach()
endif()
if(NOT ROOT)
  message(FATAL_ERROR "give BUILD or ROOT")
endif()

# The build must see nothing of the source tree: the root's headers and package files only.
file(GLOB_RECURSE config ${ROOT}/usr/*/ZoLogConfig.cmake)
if(NOT config)
  message(FATAL_ERROR "no ZoLogConfig.cmake below ${ROOT}/usr")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja
                        -DCMAKE_PREFIX_PATH=${ROOT}/usr -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
                        "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the consumer failed")
endif()

file(GLOB_RECURSE soname ${ROOT}/usr/*/libZoLog.so.1)
if(NOT soname)
  message(FATAL_ERROR "no libZoLog.so.1 below ${ROOT}/usr")
endif()
list(GET soname 0 soname)
get_filename_component(libdir ${soname} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir}
                        ${WORK}/build/zo_consumer ${WORK}/consumer.log
                RESULT_VARIABLE failed OUTPUT_VARIABLE output)
# libZoLog reports its closing on standard output too; the encoded text comes last.
if(failed OR NOT output MATCHES "Y29uc3VtZXI=\n$")
  message(FATAL_ERROR "the consumer failed (${failed}): ${output}")
endif()
file(READ ${WORK}/consumer.log log)
if(NOT log MATCHES "Main->[0-9]+\\] encoded Y29uc3VtZXI=")
  message(FATAL_ERROR "the consumer's log line is missing:\n${log}")
endif()
message(STATUS "consumer built and run on ${libdir}")
