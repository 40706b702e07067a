# The window manager's close request recognised among the native events the window toolkit hands
# over, with the atoms of a real X server.
nw_add_test(NAME x11_window_system_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_system_test.cpp
  LIBS nudgewell_platform LABELS x11)
