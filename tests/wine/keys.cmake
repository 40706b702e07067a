# The Windows key and wheel devices against a window of the test's own (under wine). It needs
# the front window and the keyboard to itself, so it runs alone.
nw_add_test(NAME wine_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  LIBS nudgewell_platform LABELS engine)
set_tests_properties(wine_keys_test PROPERTIES RUN_SERIAL TRUE)
