# A slime with its damage number, and the seal a summoner laid, in a window under Xvfb: runners on the
# built package that write a screenshot, and the check that runs them. All are .cc files, so the
# per-folder test glob leaves them alone.
add_executable(monster_shot ${CMAKE_CURRENT_LIST_DIR}/monster_shot_main.cc)
target_link_libraries(monster_shot PRIVATE game tables framework engine)
target_include_directories(monster_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(monster_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(monster_shot content_package boot_package packaged_resources)

add_executable(summoner_shot ${CMAKE_CURRENT_LIST_DIR}/summoner_shot_main.cc)
target_link_libraries(summoner_shot PRIVATE game tables framework engine)
target_include_directories(summoner_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(summoner_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                  TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(summoner_shot content_package boot_package packaged_resources)

add_executable(test_e2e_monsters ${CMAKE_CURRENT_LIST_DIR}/monster_screenshot_test.cc)
target_link_libraries(test_e2e_monsters PRIVATE engine GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_monsters PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_monsters PRIVATE MONSTER_SHOT_EXE="$<TARGET_FILE:monster_shot>"
                                                      SUMMONER_SHOT_EXE="$<TARGET_FILE:summoner_shot>")
add_dependencies(test_e2e_monsters monster_shot summoner_shot)
add_test(NAME test_e2e_monsters COMMAND test_e2e_monsters)
set_tests_properties(test_e2e_monsters PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_monsters APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# Monster moves in the booted game: the shield's hook, the bouncer's missile, the summoner's orb.
add_executable(moves_shot ${CMAKE_CURRENT_LIST_DIR}/moves_shot_main.cc)
target_link_libraries(moves_shot PRIVATE game)
target_include_directories(moves_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(moves_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(moves_shot content_package boot_package packaged_resources)

add_executable(test_e2e_moves_shot ${CMAKE_CURRENT_LIST_DIR}/moves_screenshot_test.cc)
target_link_libraries(test_e2e_moves_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_moves_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_moves_shot PRIVATE MOVES_SHOT_EXE="$<TARGET_FILE:moves_shot>")
add_dependencies(test_e2e_moves_shot moves_shot)
add_test(NAME test_e2e_moves_shot COMMAND test_e2e_moves_shot)
set_tests_properties(test_e2e_moves_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_moves_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# The bosses' own moves in the booted game: the beam, the eggs, the after-images, the lob and its mark.
add_executable(bossmoves_shot ${CMAKE_CURRENT_LIST_DIR}/bossmoves_shot_main.cc)
target_link_libraries(bossmoves_shot PRIVATE game)
target_include_directories(bossmoves_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bossmoves_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(bossmoves_shot content_package boot_package packaged_resources)

add_executable(test_e2e_bossmoves_shot ${CMAKE_CURRENT_LIST_DIR}/bossmoves_screenshot_test.cc)
target_link_libraries(test_e2e_bossmoves_shot PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_bossmoves_shot PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_bossmoves_shot PRIVATE BOSSMOVES_SHOT_EXE="$<TARGET_FILE:bossmoves_shot>")
add_dependencies(test_e2e_bossmoves_shot bossmoves_shot)
add_test(NAME test_e2e_bossmoves_shot COMMAND test_e2e_bossmoves_shot)
set_tests_properties(test_e2e_bossmoves_shot PROPERTIES TIMEOUT 180 LABELS e2e)
if(TAMBLE_ASAN)
  set_property(TEST test_e2e_bossmoves_shot APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
