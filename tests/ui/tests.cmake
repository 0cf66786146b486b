# The windowed UI sample (a confirmation over a toast) and the check that runs it under Xvfb and
# reads its screenshot. Both are .cc files, so the per-folder test glob leaves them alone.
add_executable(ui_screenshot_sample ${CMAKE_CURRENT_LIST_DIR}/screenshot/ui_screenshot_main.cc)
target_link_libraries(ui_screenshot_sample PRIVATE game tables framework engine)
target_include_directories(ui_screenshot_sample PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(ui_screenshot_sample PRIVATE TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(test_ui_screenshot ${CMAKE_CURRENT_LIST_DIR}/screenshot/ui_screenshot_test.cc)
target_link_libraries(test_ui_screenshot PRIVATE engine GTest::gtest GTest::gtest_main)
target_include_directories(test_ui_screenshot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_ui_screenshot PRIVATE UI_SAMPLE_EXE="$<TARGET_FILE:ui_screenshot_sample>"
                                                      UI_SHOT_DIR="${CMAKE_BINARY_DIR}/ui-screenshot")
add_dependencies(test_ui_screenshot ui_screenshot_sample)
add_test(NAME test_ui_screenshot COMMAND test_ui_screenshot)
set_tests_properties(test_ui_screenshot PROPERTIES TIMEOUT 180 LABELS e2e)

# The developer window preview of the UI kit sample, shot under Xvfb.
add_executable(test_ui_preview_screenshot ${CMAKE_CURRENT_LIST_DIR}/screenshot/ui_preview_test.cc)
target_link_libraries(test_ui_preview_screenshot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_ui_preview_screenshot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_ui_preview_screenshot PRIVATE TAMBLE_EXE="$<TARGET_FILE:tamble>"
                                                              UI_SHOT_DIR="${CMAKE_BINARY_DIR}/ui-screenshot")
add_dependencies(test_ui_preview_screenshot tamble content_package packaged_resources)
add_test(NAME test_ui_preview_screenshot COMMAND test_ui_preview_screenshot)
set_tests_properties(test_ui_preview_screenshot PROPERTIES TIMEOUT 180 LABELS e2e)

# The dungeon HUD over a sample room, shot under Xvfb; the bundles come from the built package.
add_executable(hud_screenshot_sample ${CMAKE_CURRENT_LIST_DIR}/screenshot/hud_screenshot_main.cc)
target_link_libraries(hud_screenshot_sample PRIVATE game tables framework engine)
target_include_directories(hud_screenshot_sample PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(hud_screenshot_sample PRIVATE TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(test_hud_screenshot ${CMAKE_CURRENT_LIST_DIR}/screenshot/hud_screenshot_test.cc)
target_link_libraries(test_hud_screenshot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_hud_screenshot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_hud_screenshot PRIVATE HUD_SAMPLE_EXE="$<TARGET_FILE:hud_screenshot_sample>"
                                                       PACKAGE_DIR="${CMAKE_BINARY_DIR}/package"
                                                       UI_SHOT_DIR="${CMAKE_BINARY_DIR}/ui-screenshot")
add_dependencies(test_hud_screenshot hud_screenshot_sample content_package packaged_resources)
add_test(NAME test_hud_screenshot COMMAND test_hud_screenshot)
set_tests_properties(test_hud_screenshot PROPERTIES TIMEOUT 180 LABELS e2e)
