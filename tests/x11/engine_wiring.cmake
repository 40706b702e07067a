# The engine as the program builds it, on the real X server (devices, whole-step scroll, window-list
# switcher, platform name), and the application switcher's fallback chord through the real keyboard.
nw_add_test(NAME x11_engine_wiring_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_wiring_test.cpp
  LIBS nudgewell_engine LABELS x11 engine)
# A process that ends while a chord holds Alt: its own program, since the child it forks must not
# share the parent's connections.
nw_add_test(NAME x11_exit_during_chord_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exit_during_chord_test.cpp
  LIBS nudgewell_engine LABELS x11 engine)
