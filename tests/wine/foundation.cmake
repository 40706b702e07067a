# The foundation's Windows branches on the real Windows API (run under wine).
nw_add_test(NAME wine_windows_system_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_system_test.cpp
  LIBS nudgewell_core LABELS foundation)
nw_add_test(NAME wine_windows_foundation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_foundation_test.cpp
  LIBS nudgewell_core LABELS foundation)
