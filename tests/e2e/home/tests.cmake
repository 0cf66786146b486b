# The home screen in a window under Xvfb: a runner built on the game library writes the pictures and
# the screen rectangles of what they show; the check reads both. Both are .cc files, so the per-folder
# test glob leaves them alone.
add_executable(home_shot ${CMAKE_CURRENT_LIST_DIR}/home_shot_main.cc)
target_link_libraries(home_shot PRIVATE game)
target_include_directories(home_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(home_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(home_shot content_package boot_package packaged_resources)

add_executable(test_e2e_home_shot ${CMAKE_CURRENT_LIST_DIR}/home_screenshot_test.cc)
target_link_libraries(test_e2e_home_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_home_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_home_shot PRIVATE HOME_SHOT_EXE="$<TARGET_FILE:home_shot>")
add_dependencies(test_e2e_home_shot home_shot)
add_test(NAME test_e2e_home_shot COMMAND test_e2e_home_shot)
set_tests_properties(test_e2e_home_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_home_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
