target_link_libraries(engine_physics PRIVATE ${BULLET_LIBRARIES})
target_include_directories(engine_physics PRIVATE ${BULLET_INCLUDE_DIRS})
