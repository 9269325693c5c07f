# Discovery benchmark: one refresh against 2 000 simulated panels through the main window.
# Run it inside the harness: scripts/netns-run --topology pair -- bench_app_discovery [COUNT]
if(TARGET zoApp AND TARGET panelsim_process)
  add_executable(bench_app_discovery ${CMAKE_CURRENT_LIST_DIR}/discovery_bench.cpp)
  target_link_libraries(bench_app_discovery PRIVATE zoApp panelsim_process zo_options)
  add_dependencies(bench_app_discovery panelsim)
endif()
