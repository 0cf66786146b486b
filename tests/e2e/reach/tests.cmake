# The reach check: it plays the automated player (fixed sessions, in parallel) and compares what they
# met with what the game registers. A .cc, so the per-folder test glob leaves it alone.
add_executable(test_e2e_reach ${CMAKE_CURRENT_LIST_DIR}/reach_test.cc)
target_link_libraries(test_e2e_reach PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_reach PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(test_e2e_reach PRIVATE AUTOPLAY_EXE="$<TARGET_FILE:autoplay>"
                                                  TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                  TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(test_e2e_reach autoplay)
include(GoogleTest)
# Eight sessions in parallel: under a loaded machine they take a few minutes.
gtest_discover_tests(test_e2e_reach DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS e2e)
