# The typing, tab and application switching and scroll workers on fakes.
nw_add_test(NAME workers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/typing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/switching_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_test.cpp ${CMAKE_CURRENT_LIST_DIR}/worker_frames_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/key_groups_test.cpp ${CMAKE_CURRENT_LIST_DIR}/held_modifiers_test.cpp
  LIBS nudgewell_engine LABELS unit engine threads)
