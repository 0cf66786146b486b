# The windowed sample-scene runner and the screenshot check that runs it under Xvfb. Both are .cc
# files, so the per-folder test glob leaves them alone and they link only the engine.
add_executable(render_sample_scene ${CMAKE_CURRENT_LIST_DIR}/render_sample_main.cc)
target_link_libraries(render_sample_scene PRIVATE engine)
target_include_directories(render_sample_scene PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(render_sample_scene PRIVATE TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(test_e2e_render ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cc)
target_link_libraries(test_e2e_render PRIVATE engine GTest::gtest GTest::gtest_main)
target_include_directories(test_e2e_render PRIVATE ${CMAKE_SOURCE_DIR} ${STB_INCLUDE_DIR})
target_compile_definitions(test_e2e_render PRIVATE RENDER_SAMPLE_EXE="$<TARGET_FILE:render_sample_scene>")
add_dependencies(test_e2e_render render_sample_scene)
# The game executable is checked when it is built; no build dependency, so a broken game library
# never stops the sample-scene check.
target_compile_definitions(test_e2e_render PRIVATE TAMBLE_EXE="${CMAKE_BINARY_DIR}/tamble")
add_test(NAME test_e2e_render COMMAND test_e2e_render)
set_tests_properties(test_e2e_render PROPERTIES TIMEOUT 180 LABELS e2e)
