# The activity engine: state, weighted draws, worker frame and threads, the pointer worker, the
# shared keyboard lock.
nw_add_test(NAME engine_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_random_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pointer_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_lock_test.cpp
  LIBS nudgewell_engine
  LABELS unit engine threads)
