# The JSON content readers' fuzz target (trees, tree globals, controllers, clips, levels, layouts),
# run as a bounded ctest like the save reader's: the entry and the readers are compiled with clang,
# the rest links from the engine test libraries; without clang the test is skipped.
set(JSON_FUZZ_SECONDS 30)
add_test(NAME json_content_fuzz
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run_fuzz.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                 ${JSON_FUZZ_SECONDS} fuzz_json_content tests/engine/fuzz/fuzz_json_content.cc test_engine_bt
                 engine/bt/TreeLoader.cpp engine/core/BoundedJson.cpp engine/core/Template.cpp
                 engine/core/GameObject.cpp engine/core/Scene.cpp engine/bt engine/anim)
# Both fuzz tests bring the build tree up to date first: never two at once.
set_tests_properties(json_content_fuzz PROPERTIES LABELS fuzz TIMEOUT 1800 SKIP_RETURN_CODE 77 RESOURCE_LOCK build_tree)
