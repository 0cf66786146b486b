# The local log server of the logging test uses Debian's shared cpp-httplib.
if(TARGET test_app_core)
  target_link_libraries(test_app_core PRIVATE cpp-httplib)
endif()
