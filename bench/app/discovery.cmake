# Discovery benchmark: 2 000 and 10 000 panels through the shown main window, the tool run as
# root and as an ordinary user. Run it as root inside the harness:
#   scripts/netns-run --topology pair -- bench_app_discovery [--cpus N] [--runs N] ...
if(TARGET zoApp AND TARGET panelsim_process)
  add_executable(bench_app_discovery ${CMAKE_CURRENT_LIST_DIR}/discovery_bench.cpp)
  target_link_libraries(bench_app_discovery PRIVATE zoApp panelsim_process zo_options)
  add_dependencies(bench_app_discovery panelsim)
endif()
