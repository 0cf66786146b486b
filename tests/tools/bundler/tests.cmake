# The builder's tests need only the builder and the libraries below it, so a half-written game
# library never stops them from building.
if(TARGET test_tools_bundler)
  set_property(TARGET test_tools_bundler PROPERTY LINK_LIBRARIES
    bundler_lib GTest::gtest GTest::gmock GTest::gtest_main)
endif()
