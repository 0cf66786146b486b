# The table tests need only the tables library (and, for the bundle test, the
# engine-backed services); linking the whole game would let a half-written
# gameplay folder stop them from building.
if(TARGET test_tables)
  set_property(TARGET test_tables PROPERTY LINK_LIBRARIES tables GTest::gtest GTest::gmock GTest::gtest_main)
endif()
if(TARGET test_tables_engine)
  set_property(TARGET test_tables_engine PROPERTY LINK_LIBRARIES tables_engine GTest::gtest GTest::gmock GTest::gtest_main)
endif()
