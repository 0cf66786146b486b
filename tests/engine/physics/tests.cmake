# The overlap test compares the trigger verdicts with Bullet's own distance solve.
if(TARGET test_engine_physics)
  target_link_libraries(test_engine_physics PRIVATE ${BULLET_LIBRARIES})
  target_include_directories(test_engine_physics PRIVATE ${BULLET_INCLUDE_DIRS})
endif()
