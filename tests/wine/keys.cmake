# The Windows key and wheel devices against a window of the test's own (under wine).
nw_add_test(NAME wine_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  LIBS nudgewell_core LABELS engine)
