# Long runs of the engine's real worker threads on fake devices and a shared virtual clock.
nw_add_test(NAME soak_engine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_day_test.cpp
  LIBS nudgewell_core LABELS soak engine TIMEOUT 900)
