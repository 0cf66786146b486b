# The core's own tests link no platform library: the window, physics, navigation, HTTP, audio and
# asset libraries belong to their modules. Rendering does not pull in physics either.
if(TARGET test_engine_core)
  # Every library on the link line shows in the executable, used or not.
  target_link_options(test_engine_core PRIVATE "LINKER:--no-as-needed")
  add_test(NAME engine_core_links_no_platform_library
           COMMAND sh -c "readelf -d $<TARGET_FILE:test_engine_core> | grep NEEDED; if readelf -d $<TARGET_FILE:test_engine_core> | grep NEEDED | grep -Ei 'bullet|recast|detour|curl|glew|sdl2|libgl|zip|crypto'; then echo 'LINKS A PLATFORM LIBRARY'; exit 1; fi")
  set_tests_properties(engine_core_links_no_platform_library PROPERTIES LABELS lint TIMEOUT 60)
endif()
if(TARGET test_engine_render)
  target_link_options(test_engine_render PRIVATE "LINKER:--no-as-needed")
  add_test(NAME engine_render_links_no_physics
           COMMAND sh -c "if readelf -d $<TARGET_FILE:test_engine_render> | grep NEEDED | grep -Ei 'bullet|recast|detour'; then echo 'RENDER LINKS PHYSICS'; exit 1; fi")
  set_tests_properties(engine_render_links_no_physics PROPERTIES LABELS lint TIMEOUT 60)
endif()
