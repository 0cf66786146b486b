# The mesh tests read Detour's own structures; the navigation module keeps Detour to itself.
if(TARGET test_engine_nav)
  target_link_libraries(test_engine_nav PRIVATE ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
  target_include_directories(test_engine_nav PRIVATE ${RECAST_INCLUDE_DIR})
endif()
