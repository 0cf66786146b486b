# The same suite again with every slot in the portable form (a load and a branch), the one targets other
# than x86-64 build: both forms must behave alike.
if(TARGET test_engine_script)
  add_executable(test_engine_script_portable ${CMAKE_CURRENT_LIST_DIR}/PatchSlotTest.cpp)
  target_link_libraries(test_engine_script_portable PRIVATE engine_script test_support GTest::gtest GTest::gmock
                                                            GTest::gtest_main)
  target_include_directories(test_engine_script_portable PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_engine_script_portable PRIVATE TAMBLE_PATCH_PORTABLE
                             TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_engine_script_portable TEST_PREFIX portable. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endif()
