# Debian builds cpp-httplib as a shared library; the local test servers need it.
if(TARGET test_engine_http)
  target_link_libraries(test_engine_http PRIVATE cpp-httplib)
endif()
