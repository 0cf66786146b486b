# The first room and its tutorial bubble in a window under Xvfb: a runner built on the game library
# writes the pictures and the screen rectangles of what they show; the check reads both. Both are .cc
# files, so the per-folder test glob leaves them alone.
add_executable(firstmin_shot ${CMAKE_CURRENT_LIST_DIR}/firstmin_shot_main.cc)
target_link_libraries(firstmin_shot PRIVATE game)
target_include_directories(firstmin_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(firstmin_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(firstmin_shot content_package boot_package packaged_resources)

add_executable(test_e2e_firstmin_shot ${CMAKE_CURRENT_LIST_DIR}/firstmin_screenshot_test.cc)
# Its own temporary folder, gone when it passes, and the rule on unexpected log lines.
target_link_libraries(test_e2e_firstmin_shot PRIVATE test_support GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_firstmin_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_firstmin_shot PRIVATE FIRSTMIN_SHOT_EXE="$<TARGET_FILE:firstmin_shot>")
add_dependencies(test_e2e_firstmin_shot firstmin_shot)
add_test(NAME test_e2e_firstmin_shot COMMAND test_e2e_firstmin_shot)
set_tests_properties(test_e2e_firstmin_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_firstmin_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
