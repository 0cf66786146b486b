# The save reader's fuzz target, run as a bounded ctest. A script compiles the
# fuzz entry and the save code with clang (libFuzzer, ASan, UBSan) and links the
# libraries of this build, so the normal g++ build never needs clang; without
# clang the test is skipped.
set(SAVE_FUZZ_SECONDS 30)
add_test(NAME save_reader_fuzz
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run_fuzz.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                 ${SAVE_FUZZ_SECONDS} fuzz_save_reader tests/app/save/fuzz/fuzz_save_reader.cc test_app_save
                 app/save/SaveDecoder.cpp app/save)
set_tests_properties(save_reader_fuzz PROPERTIES LABELS fuzz TIMEOUT 1800 SKIP_RETURN_CODE 77 RESOURCE_LOCK build_tree)
