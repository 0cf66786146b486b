# One monster room per chapter and the twin boss under xvfb-run: a runner built on the game library
# writes the pictures and where the monsters show; the check reads both. Both are .cc files, so the
# per-folder test glob leaves them alone.
add_executable(chapters_shot ${CMAKE_CURRENT_LIST_DIR}/chapters_shot_main.cc)
target_link_libraries(chapters_shot PRIVATE game)
target_include_directories(chapters_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(chapters_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(chapters_shot content_package boot_package packaged_resources)

add_executable(test_e2e_chapters_shot ${CMAKE_CURRENT_LIST_DIR}/chapters_screenshot_test.cc)
# Its own temporary folder, gone when it passes, and the rule on unexpected log lines.
target_link_libraries(test_e2e_chapters_shot PRIVATE test_support GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_chapters_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_chapters_shot PRIVATE CHAPTERS_SHOT_EXE="$<TARGET_FILE:chapters_shot>")
add_dependencies(test_e2e_chapters_shot chapters_shot)
add_test(NAME test_e2e_chapters_shot COMMAND test_e2e_chapters_shot)
# Eight chapters loaded one after the other: minutes on a loaded machine.
set_tests_properties(test_e2e_chapters_shot PROPERTIES TIMEOUT 900 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_chapters_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
