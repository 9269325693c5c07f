# The reply-dispatch core (Qt-free): reading one received datagram's header and handing its body
# to the handler of its command code. Included by link/CMakeLists.txt into zoLink.
target_sources(zoLink PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dispatch/replydispatch.cpp)
target_include_directories(zoLink PUBLIC ${CMAKE_CURRENT_LIST_DIR}/dispatch/include)
