# The desktop window: SDL2 with an OpenGL context loaded by GLEW. Only this module sees them.
target_link_libraries(engine_window PRIVATE PkgConfig::SDL2 GLEW::GLEW OpenGL::GL)
# A static link would drop the file that installs the window: whoever links the module asks for it.
target_link_options(engine_window INTERFACE "LINKER:--undefined=tamble_window_module")
