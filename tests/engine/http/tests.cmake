# Debian builds cpp-httplib as a shared library (with TLS); the local test servers need it.
if(TARGET test_engine_http)
  target_link_libraries(test_engine_http PRIVATE cpp-httplib OpenSSL::SSL OpenSSL::Crypto)
  target_compile_definitions(test_engine_http PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT)
endif()
