# Boot scripts: the real executable, headless and (when Xvfb exists) in a window.
set(E2E_DATA ${CMAKE_BINARY_DIR}/e2e-data)
add_test(NAME e2e_headless_frames
         COMMAND $<TARGET_FILE:tamble> --headless --frames 10 --data-dir ${E2E_DATA}/headless)
set_tests_properties(e2e_headless_frames PROPERTIES LABELS e2e TIMEOUT 60)

# Unknown options: a usage error and exit code 2.
add_test(NAME e2e_unknown_option
         COMMAND sh -c "$<TARGET_FILE:tamble> --no-such-option 2>&1; test $? -eq 2")
set_tests_properties(e2e_unknown_option PROPERTIES LABELS e2e TIMEOUT 30
                     PASS_REGULAR_EXPRESSION "unknown option '--no-such-option'.*Usage")

# The log file lands in the persistent folder given on the command line.
add_test(NAME e2e_log_in_data_dir
         COMMAND sh -c "rm -rf '${E2E_DATA}/log' && $<TARGET_FILE:tamble> --headless --frames 3 --data-dir '${E2E_DATA}/log' && grep -q 'Stopped after 3 frames' '${E2E_DATA}/log/tamble.log'")
set_tests_properties(e2e_log_in_data_dir PROPERTIES LABELS e2e TIMEOUT 60)

if(VIRTUAL_DISPLAY)
  add_test(NAME e2e_windowed_frames
           COMMAND ${VIRTUAL_DISPLAY} -s "-screen 0 1280x720x24"
                   $<TARGET_FILE:tamble> --frames 5 --data-dir ${E2E_DATA}/windowed
                   --screenshot ${E2E_DATA}/windowed/last.png)
  set_tests_properties(e2e_windowed_frames PROPERTIES LABELS e2e TIMEOUT 120
                       PASS_REGULAR_EXPRESSION "Engine started with a window")
endif()
