# The loopback leaderboard server of the client test uses Debian's shared cpp-httplib.
if(TARGET test_app_services)
  target_link_libraries(test_app_services PRIVATE cpp-httplib)
endif()
