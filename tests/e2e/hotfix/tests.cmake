# The hot-patch boot test builds packages with the bundler.
if(TARGET test_e2e_hotfix)
  target_link_libraries(test_e2e_hotfix PRIVATE bundler_lib)
endif()
