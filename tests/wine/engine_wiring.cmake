# The engine as the program builds it on the Windows API (under wine): the real devices, the
# fine-delta scroll, the window-list switcher and the platform's name; the fallback chord through
# the real keyboard; typing from a worker thread into the window in front. It needs the front
# window and the keyboard to itself, so it runs alone.
nw_add_test(NAME wine_engine_wiring_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_wiring_test.cpp
  LIBS nudgewell_engine LABELS engine)
set_tests_properties(wine_engine_wiring_test PROPERTIES RUN_SERIAL TRUE)
