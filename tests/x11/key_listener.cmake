# The global key listener on a real X server, keys injected through XTest.
nw_add_test(NAME x11_key_listener_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_listener_test.cpp
  LIBS nudgewell_platform LABELS x11 hotkeys threads)
