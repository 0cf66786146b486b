# The developer chapter dump of the real executable against the golden grids of the in-process tests.
set(E2E_DUMP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_dump.sh)
foreach(run 111111_0 222222_1 424242_6)
  string(REPLACE "_" ";" parts ${run})
  list(GET parts 0 seed)
  list(GET parts 1 chapter)
  add_test(NAME e2e_dump_chapter_${run}
           COMMAND sh ${E2E_DUMP_SCRIPT} $<TARGET_FILE:tamble> ${CMAKE_BINARY_DIR}/e2e-data/dump-${run}
                   ${CMAKE_SOURCE_DIR}/tests/dungeon/golden/${run}.json ${seed} ${chapter})
  set_tests_properties(e2e_dump_chapter_${run} PROPERTIES LABELS e2e TIMEOUT 60 PASS_REGULAR_EXPRESSION "PASS dump")
endforeach()
