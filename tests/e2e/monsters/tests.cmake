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

# A move picture runner in the booted game, NAME_shot from NAME_shot_main.cc, and its check
# test_e2e_NAME_shot from NAME_screenshot_test.cc, which finds the runner through NAME_SHOT_EXE.
function(tamble_move_shot name)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  string(TOUPPER ${name} upper)
  add_executable(${name}_shot ${dir}/${name}_shot_main.cc)
  target_link_libraries(${name}_shot PRIVATE game)
  target_include_directories(${name}_shot PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name}_shot PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name}_shot content_package boot_package packaged_resources)
  set(check test_e2e_${name}_shot)
  add_executable(${check} ${dir}/${name}_screenshot_test.cc)
  target_link_libraries(${check} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(${check} PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
  target_compile_definitions(${check} PRIVATE ${upper}_SHOT_EXE="$<TARGET_FILE:${name}_shot>")
  add_dependencies(${check} ${name}_shot)
  add_test(NAME ${check} COMMAND ${check})
  set_tests_properties(${check} PROPERTIES TIMEOUT 180 LABELS e2e)
  if(TAMBLE_ASAN)
    set_property(TEST ${check} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

# Monster moves: the shield's hook, the bouncer's missile, the summoner's orb.
tamble_move_shot(moves)
# The bosses' own moves: the beam, the eggs, the after-images, the lob and its mark.
tamble_move_shot(bossmoves)
