# The minimap and the tuning window in a window under Xvfb: a runner built on the game library
# writes the pictures and the screen rectangles of their parts; the check reads them. Both are .cc
# files, so the per-folder test glob leaves them alone.
add_executable(windows_shot ${CMAKE_CURRENT_LIST_DIR}/windows_shot_main.cc)
target_link_libraries(windows_shot PRIVATE game)
target_include_directories(windows_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(windows_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(windows_shot content_package boot_package packaged_resources)

add_executable(test_e2e_windows_shot ${CMAKE_CURRENT_LIST_DIR}/windows_screenshot_test.cc)
target_link_libraries(test_e2e_windows_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_windows_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_windows_shot PRIVATE WINDOWS_SHOT_EXE="$<TARGET_FILE:windows_shot>")
add_dependencies(test_e2e_windows_shot windows_shot)
add_test(NAME test_e2e_windows_shot COMMAND test_e2e_windows_shot)
set_tests_properties(test_e2e_windows_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_windows_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
