# The X11 pointer device on a real X server: positions read back, clicks on a window of the
# test's own, and the pointer worker driving it.
nw_add_test(NAME x11_pointer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pointer_test.cpp
  LIBS nudgewell_engine LABELS x11 engine)
