# The staff hero in its god shield beside a ground warning marker, in a window under Xvfb: a runner
# that builds the scene from the built package and writes a screenshot, and the check that runs it.
add_executable(hero_shot ${CMAKE_CURRENT_LIST_DIR}/hero_shot_main.cc)
target_link_libraries(hero_shot PRIVATE game)
target_include_directories(hero_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(hero_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(hero_shot content_package)

add_executable(test_e2e_hero_shot ${CMAKE_CURRENT_LIST_DIR}/hero_screenshot_test.cc)
target_link_libraries(test_e2e_hero_shot PRIVATE engine GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_hero_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_hero_shot PRIVATE HERO_SHOT_EXE="$<TARGET_FILE:hero_shot>")
add_dependencies(test_e2e_hero_shot hero_shot)
add_test(NAME test_e2e_hero_shot COMMAND test_e2e_hero_shot)
set_tests_properties(test_e2e_hero_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_hero_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
