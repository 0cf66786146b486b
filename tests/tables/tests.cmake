# The table tests need only the tables library; linking the whole game would let
# a half-written gameplay folder stop them from building.
if(TARGET test_tables)
  set_property(TARGET test_tables PROPERTY LINK_LIBRARIES tables GTest::gtest GTest::gmock GTest::gtest_main)
endif()
