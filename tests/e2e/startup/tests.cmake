# Start-up content chain of the real executable: the built package loads with all its tables, and a
# package folder without a readable version file stops the chain with one error while the frames go on.
set(E2E_STARTUP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_startup.sh)
foreach(mode loads empty-package bad-package)
  add_test(NAME e2e_startup_${mode}
           COMMAND sh ${E2E_STARTUP_SCRIPT} $<TARGET_FILE:tamble> ${CMAKE_BINARY_DIR}/e2e-data/startup-${mode} ${mode})
  set_tests_properties(e2e_startup_${mode} PROPERTIES LABELS e2e TIMEOUT 60 PASS_REGULAR_EXPRESSION "PASS ${mode}")
endforeach()

# Exit codes of failed runs and the clean stop on SIGTERM and SIGINT.
set(E2E_EXIT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exit.sh)
foreach(mode stopped-startup bad-data-dir headless-shot bad-shot sigterm sigint no-display offscreen-asked quiet-audio)
  add_test(NAME e2e_exit_${mode}
           COMMAND sh ${E2E_EXIT_SCRIPT} $<TARGET_FILE:tamble> ${CMAKE_BINARY_DIR}/e2e-data/exit-${mode} ${mode} "${VIRTUAL_DISPLAY}")
  set_tests_properties(e2e_exit_${mode} PROPERTIES LABELS e2e TIMEOUT 90 PASS_REGULAR_EXPRESSION "PASS ${mode}")
endforeach()
