# The save-service tests answer on a loopback server of Debian's shared cpp-httplib.
if(TARGET test_e2e_devtools)
  target_link_libraries(test_e2e_devtools PRIVATE cpp-httplib)
endif()

# The settings window and the developer panel in a window under Xvfb: a runner built on the game
# library writes the pictures and the rectangles to check; the check reads both (.cc files, so the
# per-folder test glob leaves them alone).
add_executable(devtools_shot ${CMAKE_CURRENT_LIST_DIR}/devtools_shot_main.cc)
target_link_libraries(devtools_shot PRIVATE game)
target_include_directories(devtools_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(devtools_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(devtools_shot content_package boot_package packaged_resources)

add_executable(test_e2e_devtools_shot ${CMAKE_CURRENT_LIST_DIR}/devtools_screenshot_test.cc)
target_link_libraries(test_e2e_devtools_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_devtools_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_devtools_shot PRIVATE DEVTOOLS_SHOT_EXE="$<TARGET_FILE:devtools_shot>")
add_dependencies(test_e2e_devtools_shot devtools_shot)
add_test(NAME test_e2e_devtools_shot COMMAND test_e2e_devtools_shot)
set_tests_properties(test_e2e_devtools_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_devtools_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
