# The first room in a window under Xvfb: a runner built on the game library writes the picture and
# the screen points of what it shows; the check reads both. Both are .cc files, so the per-folder test
# glob leaves them alone.
add_executable(walk_shot ${CMAKE_CURRENT_LIST_DIR}/walk_shot_main.cc)
target_link_libraries(walk_shot PRIVATE game)
target_include_directories(walk_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(walk_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(walk_shot content_package boot_package packaged_resources)

add_executable(test_e2e_walk_shot ${CMAKE_CURRENT_LIST_DIR}/walk_screenshot_test.cc)
target_link_libraries(test_e2e_walk_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_walk_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_walk_shot PRIVATE WALK_SHOT_EXE="$<TARGET_FILE:walk_shot>")
add_dependencies(test_e2e_walk_shot walk_shot)
add_test(NAME test_e2e_walk_shot COMMAND test_e2e_walk_shot)
set_tests_properties(test_e2e_walk_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_walk_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
