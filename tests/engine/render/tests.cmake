# The OpenGL cases need a display: run them once more under a virtual one when Xvfb is there.
if(VIRTUAL_DISPLAY AND TARGET test_engine_render)
  add_test(NAME test_engine_render_gl_xvfb
           COMMAND ${VIRTUAL_DISPLAY} -s "-screen 0 1280x720x24" $<TARGET_FILE:test_engine_render> --gtest_filter=GLRenderTest.*)
  set_tests_properties(test_engine_render_gl_xvfb PROPERTIES TIMEOUT 120 LABELS e2e)
endif()
