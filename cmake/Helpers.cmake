# tamble_test_dir(<dir> <libs...>): every folder of .cpp files under tests/
# becomes one GoogleTest executable, so a broken area never hides another.
function(tamble_add_test_dir dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${HTTPLIB_INCLUDE_DIR})
  target_compile_definitions(${name} PRIVATE
    TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tamble_library(<name> <sources...>): a static library that still builds
# while its folder is empty (CMake refuses a library without sources).
function(tamble_library name)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_unit.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// keeps the ${name} library non-empty\n")
  endif()
  add_library(${name} STATIC ${ARGN} ${stub})
endfunction()
