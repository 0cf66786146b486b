target_link_libraries(engine_assets PRIVATE OpenSSL::Crypto PkgConfig::LIBZIP)
target_include_directories(engine_assets PRIVATE ${STB_INCLUDE_DIR})
