# The hotkeys on the real low-level keyboard hook (under wine), keys injected with SendInput. The
# hook sees every process's keys, so the program runs alone.
nw_add_test(NAME wine_keyboard_hook_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyboard_hook_test.cpp
  LIBS nudgewell_app LABELS hotkeys)
set_tests_properties(wine_keyboard_hook_test PROPERTIES RUN_SERIAL TRUE)
