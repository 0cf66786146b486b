# Routine waits that g++ 12 would destroy twice. The types refuse the temporary waits (each case of
# the fixture must fail to compile, the named forms must compile), and clang-query finds what types
# cannot: owning lambdas and aggregates inside a co_await operand, over every file that has one.
set(LINT_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(n 0 1 2 3 4 5)
  if(n EQUAL 0)
    set(pass "COMPILED")
    set(fail "REFUSED")
  else()
    set(pass "use of deleted function.*REFUSED")
    set(fail "COMPILED")
  endif()
  add_test(NAME routine_temporary_wait_${n}
           COMMAND bash ${LINT_DIR}/compile_wait_case.sh ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR} ${n})
  set_tests_properties(routine_temporary_wait_${n} PROPERTIES LABELS lint TIMEOUT 120
                       PASS_REGULAR_EXPRESSION "${pass}" FAIL_REGULAR_EXPRESSION "${fail}")
endforeach()

add_test(NAME co_await_check_tree COMMAND bash ${LINT_DIR}/check_co_await.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME co_await_check_fixture
         COMMAND bash ${LINT_DIR}/check_fixture.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${LINT_DIR}/fixtures/co_await_operands.cc)
set_tests_properties(co_await_check_tree co_await_check_fixture PROPERTIES LABELS lint TIMEOUT 900)
# The two tree-wide clang passes are the longest tests: a high cost makes ctest start them first, so the
# rest of the suite runs beside them instead of after them.
set_tests_properties(co_await_check_tree PROPERTIES COST 1000)

# The include-layer test reads source files only; it links nothing of the game, so a half-written
# folder never stops it from building.
if(TARGET test_lint)
  set_property(TARGET test_lint PROPERTY LINK_LIBRARIES GTest::gtest GTest::gmock GTest::gtest_main)
endif()

# The patch-slot check reports exactly the operations its fixture leaves without a slot.
add_test(NAME patch_slot_check_fixture
         COMMAND bash ${LINT_DIR}/check_patch_fixture.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${LINT_DIR}/fixtures/patch_slots.cc)
set_tests_properties(patch_slot_check_fixture PROPERTIES LABELS lint TIMEOUT 120 PASS_REGULAR_EXPRESSION "FIXTURE OK")

# Every operation of a game class in namespace Tamble opens with its patch slot (docs/hotpatch.md);
# `tools/patch_sweep.py SRC BUILD --fix` adds the missing ones.
add_test(NAME patch_slot_check
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/patch_sweep.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} --check)
set_tests_properties(patch_slot_check PROPERTIES LABELS lint TIMEOUT 900 COST 1000)
