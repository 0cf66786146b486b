# The desktop window: SDL2 with an OpenGL context loaded by GLEW. Only this module sees them.
target_link_libraries(engine_window PRIVATE PkgConfig::SDL2 GLEW::GLEW OpenGL::GL)
