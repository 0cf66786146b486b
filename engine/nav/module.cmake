target_link_libraries(engine_nav PRIVATE ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
target_include_directories(engine_nav PRIVATE ${RECAST_INCLUDE_DIR})
