# The staff hero with a ground marker and the god shield in the first room, in a window under Xvfb: a
# runner built on the game library writes the pictures and the screen points, the check reads them. Both
# are .cc files, so the per-folder test glob leaves them alone.
add_executable(weapon_shot ${CMAKE_CURRENT_LIST_DIR}/weapon_shot_main.cc)
target_link_libraries(weapon_shot PRIVATE game)
target_include_directories(weapon_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(weapon_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(weapon_shot content_package boot_package packaged_resources)

add_executable(test_e2e_weapon_shot ${CMAKE_CURRENT_LIST_DIR}/weapon_screenshot_test.cc)
target_link_libraries(test_e2e_weapon_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_weapon_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_weapon_shot PRIVATE WEAPON_SHOT_EXE="$<TARGET_FILE:weapon_shot>")
add_dependencies(test_e2e_weapon_shot weapon_shot)
add_test(NAME test_e2e_weapon_shot COMMAND test_e2e_weapon_shot)
set_tests_properties(test_e2e_weapon_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_weapon_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
