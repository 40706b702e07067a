# The engine's order of things: the five workers start in their order, and no worker sleeps while
# it holds the shared keyboard lock, but for the wait inside the application chord.
nw_add_test(NAME engine_order_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_order_test.cpp
  LIBS nudgewell_engine LABELS unit engine threads)
