# The local resource servers of these tests use Debian's shared cpp-httplib.
if(TARGET test_framework_assets)
  target_link_libraries(test_framework_assets PRIVATE cpp-httplib)
endif()
