# The save-service tests answer on a loopback server of Debian's shared cpp-httplib.
if(TARGET test_e2e_devtools)
  target_link_libraries(test_e2e_devtools PRIVATE cpp-httplib)
endif()
