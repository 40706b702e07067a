# End to end: the real glidestone under the X session of scripts/test.sh (Xvfb + openbox), keys
# pressed with xdotool, the window closed the way a window manager closes it, the process ended by
# signals. It presses global hotkeys, moves the pointer and changes the keyboard layout, so it runs
# alone.
add_executable(x11_close_window ${CMAKE_CURRENT_LIST_DIR}/close_window.cpp)
target_link_libraries(x11_close_window PRIVATE X11::X11)
add_executable(x11_keys_down ${CMAKE_CURRENT_LIST_DIR}/keys_down.cpp)
target_link_libraries(x11_keys_down PRIVATE X11::X11)
# glidestone with the macOS first-launch Setup Guide, beside glidestone (where the assets are).
add_executable(glidestone_setup_guide ${CMAKE_CURRENT_LIST_DIR}/glidestone_setup_guide.cpp)
target_link_libraries(glidestone_setup_guide PRIVATE nudgewell_gui)
target_compile_options(glidestone_setup_guide PRIVATE ${NW_WARNINGS})
set_target_properties(glidestone_setup_guide PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(glidestone_setup_guide glidestone)
add_test(NAME e2e_glidestone
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/glidestone_e2e.sh $<TARGET_FILE:glidestone> $<TARGET_FILE:x11_close_window>
    $<TARGET_FILE:x11_keys_down> $<TARGET_FILE:glidestone_setup_guide>)
set_tests_properties(e2e_glidestone PROPERTIES LABELS "e2e;spine" TIMEOUT 300 RUN_SERIAL TRUE)
