# Renderers draw into the window's GL context.
target_link_libraries(engine_render PUBLIC engine_window PRIVATE GLEW::GLEW OpenGL::GL PkgConfig::SDL2)
target_include_directories(engine_render PRIVATE ${STB_INCLUDE_DIR})
