# The seed log lives in its own tool library and needs only the engine: link just that, so the
# test builds whatever state the game library is in.
if(TARGET test_tools_seedgen AND TARGET tamble_seedgen)
  set_property(TARGET test_tools_seedgen PROPERTY LINK_LIBRARIES
               tamble_seedgen GTest::gtest GTest::gmock GTest::gtest_main)
endif()
