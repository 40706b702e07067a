# The X11 key and wheel devices against a window of the test's own on a real X server, and the
# key map the process's exit path leaves behind.
nw_add_test(NAME x11_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  LIBS nudgewell_engine LABELS x11 engine)
