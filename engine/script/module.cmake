# The headers show Lua (the push and read traits are templates), so Lua is linked PUBLIC; libcrypto
# only serves the signature check and stays private.
target_link_libraries(engine_script PUBLIC PkgConfig::LUA PRIVATE OpenSSL::Crypto)
