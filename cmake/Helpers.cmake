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
  # Most of a test source's compile is parsing the game's headers and instantiating the same
  # templates: a folder's sources compile together in batches, which share that work.
  if(TAMBLE_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAMBLE_TEST_UNITY_BATCH})
    # A batch includes its sources, so g++ takes a fixture in a source's anonymous namespace for one in
    # a header and warns at every TEST_F; compiled on its own the source gives no such warning.
    set_target_properties(${name} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE
                                             "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
    # The co_await lint takes a file's flags from the compile database, which lists only batches.
    foreach(src ${srcs})
      file(STRINGS ${src} awaits REGEX "co_await" LIMIT_COUNT 1)
      if(awaits)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  # Tests of one engine or framework folder link only that folder's library, so a
  # half-written neighbour never stops them from building.
  set(libs ${ARGN})
  if(rel MATCHES "^(engine|framework)/([^/]+)")
    set(mod ${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
    if(TARGET ${mod})
      set(libs ${mod})
    endif()
  endif()
  # Tests that link the game start as the game does: every folder's types registered.
  if("game" IN_LIST libs)
    set(test_main test_game_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${libs} test_support GTest::gtest GTest::gmock ${test_main})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${HTTPLIB_INCLUDE_DIR})
  target_compile_definitions(${name} PRIVATE
    TAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  # Case names come from the suites' name generators, never from the bytes of the parameter.
  # TAMBLE_TEST_COST_<name>: a ctest cost for every case of the executable, so that in a fresh build
  # tree, which has no test times yet, its long cases start early.
  set(props TIMEOUT 300)
  if(DEFINED TAMBLE_TEST_COST_${name})
    list(APPEND props COST ${TAMBLE_TEST_COST_${name}})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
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

# tamble_module_libraries(<prefix> <base> <base deps> [EXCLUDE dirs...]):
# one library <prefix>_<dir> per subfolder; <prefix>_<base> links <base deps>,
# every other links <prefix>_<base>. A folder may add links of its own in
# <dir>/module.cmake (for example on another module of the same prefix).
function(tamble_module_libraries prefix base base_deps)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  add_library(${prefix} INTERFACE)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(mods)
  foreach(d ${dirs})
    get_filename_component(mod ${d} NAME)
    if(IS_DIRECTORY ${d} AND NOT mod IN_LIST ARG_EXCLUDE)
      list(APPEND mods ${mod})
    endif()
  endforeach()
  if(NOT base IN_LIST mods)
    list(APPEND mods ${base})
  endif()
  foreach(mod ${mods})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${mod}/*.cpp)
    tamble_library(${prefix}_${mod} ${srcs})
    if(mod STREQUAL base)
      target_link_libraries(${prefix}_${mod} PUBLIC ${base_deps})
    else()
      target_link_libraries(${prefix}_${mod} PUBLIC ${prefix}_${base})
    endif()
    target_link_libraries(${prefix} INTERFACE ${prefix}_${mod})
  endforeach()
  foreach(mod ${mods})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${mod}/module.cmake)
      include(${CMAKE_CURRENT_SOURCE_DIR}/${mod}/module.cmake)
    endif()
  endforeach()
endfunction()
