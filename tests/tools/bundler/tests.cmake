if(TARGET test_tools_bundler)
  target_link_libraries(test_tools_bundler PRIVATE bundler_lib)
endif()
