# Device list benchmark: the 2 000-row reset view, painted rows against child widgets per row.
if(TARGET zoInventoryUi)
  add_executable(listview_bench ${CMAKE_CURRENT_LIST_DIR}/listview.cpp)
  target_link_libraries(listview_bench PRIVATE zoInventoryUi zo_options)
endif()
