# The save reader's fuzz target, run as a bounded ctest. A script compiles the
# fuzz entry and the save code with clang (libFuzzer, ASan, UBSan) and links the
# libraries of this build, so the normal g++ build never needs clang; without
# clang the test is skipped.
set(SAVE_FUZZ_SECONDS 30)
add_test(NAME save_reader_fuzz
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz/run_fuzz.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                 ${SAVE_FUZZ_SECONDS})
set_tests_properties(save_reader_fuzz PROPERTIES LABELS fuzz TIMEOUT 1800 SKIP_RETURN_CODE 77)
