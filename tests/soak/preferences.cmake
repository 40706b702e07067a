# The preferences file replaced a thousand times while another thread reads it.
nw_add_test(NAME soak_preferences_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_race_test.cpp
  LIBS nudgewell_core LABELS soak foundation TIMEOUT 300)
