# The revive dialog and the run result in a window under Xvfb: a runner built on the game library
# writes both pictures and the screen rectangles of their parts; the check reads them. Both are .cc
# files, so the per-folder test glob leaves them alone.
add_executable(death_shot ${CMAKE_CURRENT_LIST_DIR}/death_shot_main.cc)
target_link_libraries(death_shot PRIVATE game)
target_include_directories(death_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(death_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(death_shot content_package boot_package packaged_resources)

add_executable(test_e2e_death_shot ${CMAKE_CURRENT_LIST_DIR}/death_screenshot_test.cc)
target_link_libraries(test_e2e_death_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_death_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_death_shot PRIVATE DEATH_SHOT_EXE="$<TARGET_FILE:death_shot>")
add_dependencies(test_e2e_death_shot death_shot)
add_test(NAME test_e2e_death_shot COMMAND test_e2e_death_shot)
set_tests_properties(test_e2e_death_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_death_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
