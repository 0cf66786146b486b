# The reach check: the automated player plays fixed sessions, one ctest entry each so that they run in
# parallel, into one folder; the check compares what they met with what the game registers. A .cc, so
# the per-folder test glob leaves it alone.
set(REACH_SESSION_COUNT 15)
add_executable(test_e2e_reach ${CMAKE_CURRENT_LIST_DIR}/reach_test.cc)
target_link_libraries(test_e2e_reach PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_reach PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(test_e2e_reach PRIVATE AUTOPLAY_EXE="$<TARGET_FILE:autoplay>"
                                                  TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                  TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                  REACH_SESSION_COUNT=${REACH_SESSION_COUNT})
add_dependencies(test_e2e_reach autoplay)
set(REACH_DIR ${CMAKE_BINARY_DIR}/e2e-data/reach)
# The comparison on made-up sets.
foreach(name TheCheckTellsUnlistedStaleTestOnlyAndUnexplainedNames
             ASessionWithTheDeveloperPanelMeetsItsDeveloperOnlyTypesWithoutFailingTheCheck
             MonstersCountByModelAndRoomsByKind)
  add_test(NAME Reach.${name} COMMAND test_e2e_reach --gtest_filter=Reach.${name})
endforeach()
# A session plays for a few minutes, and for up to ten on a heavily loaded machine.
math(EXPR last "${REACH_SESSION_COUNT} - 1")
foreach(i RANGE ${last})
  add_test(NAME e2e_reach_session_${i} COMMAND test_e2e_reach --gtest_filter=Reach.PlaysItsSession)
  set_tests_properties(e2e_reach_session_${i} PROPERTIES
                       ENVIRONMENT "REACH_DIR=${REACH_DIR};REACH_SESSION=${i}"
                       FIXTURES_SETUP reach_sessions TIMEOUT 900 LABELS e2e)
endforeach()
add_test(NAME Reach.EveryRegisteredTypeIsMetByThePlayerOrListedWithItsReason
         COMMAND test_e2e_reach --gtest_filter=Reach.EveryRegisteredTypeIsMetByThePlayerOrListedWithItsReason)
set_tests_properties(Reach.EveryRegisteredTypeIsMetByThePlayerOrListedWithItsReason PROPERTIES
                     ENVIRONMENT "REACH_DIR=${REACH_DIR}" FIXTURES_REQUIRED reach_sessions TIMEOUT 120
                     LABELS e2e)
