# The window-list switcher through the real user32, with windows the test creates (under wine,
# the window list holds only wine's own windows).
nw_add_test(NAME wine_window_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list_test.cpp
  LIBS nudgewell_engine LABELS switchers)
