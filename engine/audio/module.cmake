target_link_libraries(engine_audio PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_MIXER)
