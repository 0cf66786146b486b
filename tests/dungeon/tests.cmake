# An independent replay of the random walk (written from the rules, in Python) against the golden
# grids of seed 222222, whose chapters 2 to 7 are built by the walk.
find_program(PYTHON3 python3)
if(PYTHON3)
  foreach(chapter 2 3 4 5 6 7)
    add_test(NAME golden_walk_replay_222222_${chapter}
             COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/replay_walk.py 222222 ${chapter}
                     ${CMAKE_SOURCE_DIR}/content/tables/SCENE.json ${CMAKE_SOURCE_DIR}/content/config/LevelData.json
                     ${CMAKE_CURRENT_LIST_DIR}/golden/222222_${chapter}.json)
    set_tests_properties(golden_walk_replay_222222_${chapter} PROPERTIES TIMEOUT 60 PASS_REGULAR_EXPRESSION "^MATCH|\nMATCH")
  endforeach()
endif()
