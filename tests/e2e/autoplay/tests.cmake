# The automated player as a program (the long runs use it): CI plays three seeds in English, failing
# on every check (a log line, a stuck state, any Chinese text shown), each a fresh data folder through two whole runs and a
# continue. A .cc, so the per-folder test glob leaves it alone.
add_executable(autoplay ${CMAKE_CURRENT_LIST_DIR}/autoplay_main.cc)
target_link_libraries(autoplay PRIVATE game)
target_include_directories(autoplay PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(autoplay PRIVATE TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(autoplay content_package boot_package packaged_resources)
# Seed 5 once walked into a gap between two obstacles that the navigation mesh leads through and the
# hero does not fit; seed 4 met the challenge room of a fixed layout on its only way on.
foreach(seed 3 4 5)
  add_test(NAME e2e_autoplay_seed${seed}
           COMMAND autoplay --seed ${seed} --strict --report ${CMAKE_BINARY_DIR}/e2e-data/autoplay/report_seed${seed}.json)
  set_tests_properties(e2e_autoplay_seed${seed} PROPERTIES LABELS e2e TIMEOUT 600)
endforeach()
# The replay check starts the program twice.
target_compile_definitions(test_e2e_autoplay PRIVATE AUTOPLAY_EXE="$<TARGET_FILE:autoplay>")
add_dependencies(test_e2e_autoplay autoplay)
