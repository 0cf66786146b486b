# The chapter 1 shop in a window under Xvfb: a runner on the game library writes the picture and the
# price tags' screen rectangles; the check reads both. Both are .cc files, so the per-folder test glob
# leaves them alone.
add_executable(shop_shot ${CMAKE_CURRENT_LIST_DIR}/shop_shot_main.cc)
target_link_libraries(shop_shot PRIVATE game)
target_include_directories(shop_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(shop_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(shop_shot content_package boot_package packaged_resources)

add_executable(test_e2e_shop_shot ${CMAKE_CURRENT_LIST_DIR}/shop_screenshot_test.cc)
target_link_libraries(test_e2e_shop_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_shop_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_shop_shot PRIVATE SHOP_SHOT_EXE="$<TARGET_FILE:shop_shot>")
add_dependencies(test_e2e_shop_shot shop_shot)
add_test(NAME test_e2e_shop_shot COMMAND test_e2e_shop_shot)
set_tests_properties(test_e2e_shop_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_shop_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
