# End to end: the real glidestone under the X session of scripts/test.sh (Xvfb + openbox), keys
# pressed with xdotool, the window closed the way a window manager closes it. It presses global
# hotkeys and moves the pointer, so it runs alone.
add_executable(x11_close_window ${CMAKE_CURRENT_LIST_DIR}/close_window.cpp)
target_link_libraries(x11_close_window PRIVATE X11::X11)
add_executable(x11_keys_down ${CMAKE_CURRENT_LIST_DIR}/keys_down.cpp)
target_link_libraries(x11_keys_down PRIVATE X11::X11)
add_test(NAME e2e_glidestone
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/glidestone_e2e.sh $<TARGET_FILE:glidestone> $<TARGET_FILE:x11_close_window>
    $<TARGET_FILE:x11_keys_down>)
set_tests_properties(e2e_glidestone PROPERTIES LABELS "e2e;spine" TIMEOUT 300 RUN_SERIAL TRUE)
