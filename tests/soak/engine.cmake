# Long runs of the engine's real worker threads on fake devices and a shared virtual clock. Not in
# the Windows build: under wine each of the day's sixteen million sleeps goes through wine's
# server-side waits (eight minutes for the day), and the engine code is the same on both systems;
# the Windows lane runs the engine's threaded tests.
if(NOT WIN32)
  nw_add_test(NAME soak_engine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_day_test.cpp
    LIBS nudgewell_engine LABELS soak engine TIMEOUT 900)
endif()
