# The stage's OpenGL case needs a display: run it once more under a virtual one when Xvfb is there.
if(VIRTUAL_DISPLAY AND TARGET test_engine_ui)
  add_test(NAME test_engine_ui_preview_gl_xvfb
           COMMAND ${VIRTUAL_DISPLAY} -s "-screen 0 1280x720x24" $<TARGET_FILE:test_engine_ui> --gtest_filter=PreviewStageGL.*)
  set_tests_properties(test_engine_ui_preview_gl_xvfb PROPERTIES TIMEOUT 120 LABELS e2e)
endif()
