# The chapter 1 boss room after its pay-out and the chapter map after it, in a window under Xvfb: a
# runner on the game library writes both pictures and the screen rectangles to check; the check reads them.
# Both are .cc files, so the per-folder test glob leaves them alone.
add_executable(boss_shot ${CMAKE_CURRENT_LIST_DIR}/boss_shot_main.cc)
target_link_libraries(boss_shot PRIVATE game)
target_include_directories(boss_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(boss_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(boss_shot content_package boot_package packaged_resources)

add_executable(test_e2e_boss_shot ${CMAKE_CURRENT_LIST_DIR}/boss_screenshot_test.cc)
target_link_libraries(test_e2e_boss_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_boss_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_boss_shot PRIVATE BOSS_SHOT_EXE="$<TARGET_FILE:boss_shot>")
add_dependencies(test_e2e_boss_shot boss_shot)
add_test(NAME test_e2e_boss_shot COMMAND test_e2e_boss_shot)
set_tests_properties(test_e2e_boss_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_boss_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
