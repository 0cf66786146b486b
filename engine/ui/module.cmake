target_link_libraries(engine_ui PUBLIC engine_render engine_tween engine_input)
target_link_libraries(engine_ui PRIVATE PkgConfig::SDL2_TTF)
target_include_directories(engine_ui PRIVATE ${STB_INCLUDE_DIR})
