# The loading screen in a window under Xvfb: the runner writes a picture at the end of two switches
# and where the loading title sits; the check reads both. Both are .cc files, so the per-folder test
# glob leaves them alone.
add_executable(loading_shot ${CMAKE_CURRENT_LIST_DIR}/loading_shot_main.cc)
target_link_libraries(loading_shot PRIVATE game)
target_include_directories(loading_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(loading_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(loading_shot content_package boot_package packaged_resources)

add_executable(test_e2e_loading_shot ${CMAKE_CURRENT_LIST_DIR}/loading_screenshot_test.cc)
# Its own temporary folder, gone when it passes, and the rule on unexpected log lines.
target_link_libraries(test_e2e_loading_shot PRIVATE test_support GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_loading_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_loading_shot PRIVATE LOADING_SHOT_EXE="$<TARGET_FILE:loading_shot>")
add_dependencies(test_e2e_loading_shot loading_shot)
add_test(NAME test_e2e_loading_shot COMMAND test_e2e_loading_shot)
set_tests_properties(test_e2e_loading_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_loading_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
