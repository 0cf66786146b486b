# The title screen of the real executable under xvfb (a .cc file: the per-folder test glob leaves it alone).
add_executable(test_e2e_title ${CMAKE_CURRENT_LIST_DIR}/title_screenshot_test.cc)
target_link_libraries(test_e2e_title PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_title PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(test_e2e_title PRIVATE TAMBLE_EXE="$<TARGET_FILE:tamble>")
add_test(NAME test_e2e_title COMMAND test_e2e_title)
set_tests_properties(test_e2e_title PROPERTIES TIMEOUT 180 LABELS e2e)

# The resource-update boot test builds a changed package with the bundler and serves it over local HTTP.
if(TARGET test_e2e_boot)
  target_link_libraries(test_e2e_boot PRIVATE bundler_lib cpp-httplib)
endif()
