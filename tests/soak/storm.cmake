# Ten thousand starts and stops by hotkey and clicks on the Start/End button while the workers
# run, on Qt's offscreen platform.
if(NOT WIN32 AND NOT NUDGEWELL_CORE_ONLY)
  nw_add_test(NAME soak_storm_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_storm_test.cpp
    LIBS nudgewell_gui LABELS soak gui TIMEOUT 600 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
