# The temporary folders test processes leave: a probe program with the support every test links, and
# the script that runs it listing, passing and failing.
add_executable(folder_probe ${CMAKE_CURRENT_LIST_DIR}/FolderProbe.cc)
target_link_libraries(folder_probe PRIVATE test_support GTest::gtest GTest::gtest_main)
add_test(NAME test_support_folders COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_folders.sh $<TARGET_FILE:folder_probe>)
set_tests_properties(test_support_folders PROPERTIES TIMEOUT 60)
