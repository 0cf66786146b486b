# The advertisement stand-in's panel in a window: a runner linking the game and its screenshot check
# under xvfb (.cc files: the per-folder test glob leaves them alone).
add_executable(ad_panel_shot ${CMAKE_CURRENT_LIST_DIR}/ad_panel_main.cc)
target_link_libraries(ad_panel_shot PRIVATE game tables framework engine)
target_include_directories(ad_panel_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(ad_panel_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_executable(test_e2e_ad_panel ${CMAKE_CURRENT_LIST_DIR}/ad_panel_screenshot_test.cc)
target_link_libraries(test_e2e_ad_panel PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_ad_panel PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(test_e2e_ad_panel PRIVATE AD_PANEL_EXE="$<TARGET_FILE:ad_panel_shot>")
add_dependencies(test_e2e_ad_panel ad_panel_shot)
add_test(NAME test_e2e_ad_panel COMMAND test_e2e_ad_panel)
set_tests_properties(test_e2e_ad_panel PROPERTIES TIMEOUT 180 LABELS e2e)
