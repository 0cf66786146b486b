# The bundle tests write zip archives themselves; the assets module keeps libzip to itself.
if(TARGET test_engine_assets)
  target_link_libraries(test_engine_assets PRIVATE PkgConfig::LIBZIP)
endif()
