target_link_libraries(engine_http PRIVATE CURL::libcurl)
