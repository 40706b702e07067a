# The Windows pointer device on the real Windows API (run under wine): screen size, positions set
# and read back, clicks on a window of the test's own.
nw_add_test(NAME wine_pointer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pointer_test.cpp
  LIBS nudgewell_engine LABELS engine)
# It moves the cursor and clicks on the shared display: nothing else runs meanwhile.
set_tests_properties(wine_pointer_test PROPERTIES RUN_SERIAL TRUE)
