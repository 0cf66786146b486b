# The test creature in a window under Xvfb: a runner that loads it from the built package with its
# shadow and a hurt tint and writes a screenshot, and the check that runs it. Both are .cc files, so the
# per-folder test glob leaves them alone.
add_executable(creature_shot ${CMAKE_CURRENT_LIST_DIR}/creature_shot_main.cc)
target_link_libraries(creature_shot PRIVATE framework engine)
target_include_directories(creature_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(creature_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(creature_shot content_package)

add_executable(test_e2e_creature ${CMAKE_CURRENT_LIST_DIR}/creature_screenshot_test.cc)
target_link_libraries(test_e2e_creature PRIVATE engine GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_creature PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_creature PRIVATE CREATURE_SHOT_EXE="$<TARGET_FILE:creature_shot>")
add_dependencies(test_e2e_creature creature_shot)
add_test(NAME test_e2e_creature COMMAND test_e2e_creature)
set_tests_properties(test_e2e_creature PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_creature APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
