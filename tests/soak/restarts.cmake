# The real program started and closed fifty times on a private X server of its own, checking after
# each run that the server holds nothing of it. It presses hotkeys, so it runs with the tests that
# drive a desktop (label e2e), one at a time.
if(NOT WIN32 AND NOT NUDGEWELL_CORE_ONLY)
  add_executable(x11_held_state ${CMAKE_CURRENT_LIST_DIR}/held_state.cpp)
  target_link_libraries(x11_held_state PRIVATE X11::X11)
  add_test(NAME soak_restarts
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/x11-session.sh --no-wm bash ${CMAKE_CURRENT_LIST_DIR}/restarts.sh
            $<TARGET_FILE:glidestone> $<TARGET_FILE:x11_close_window> $<TARGET_FILE:x11_held_state>)
  set_tests_properties(soak_restarts PROPERTIES LABELS "soak;e2e" TIMEOUT 600 RUN_SERIAL TRUE)
endif()
