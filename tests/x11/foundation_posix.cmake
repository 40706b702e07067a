# Foundation behaviour that needs real POSIX processes (fork, signals, sockets); no display needed.
nw_add_test(NAME foundation_posix_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_posix.cpp
  LIBS nudgewell_core LABELS unit foundation TIMEOUT 180)
