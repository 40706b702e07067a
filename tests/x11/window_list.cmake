# The window-list switcher against real X11 windows of the test's own under an EWMH window
# manager (the session's openbox).
nw_add_test(NAME x11_window_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list_test.cpp ${CMAKE_CURRENT_LIST_DIR}/test_desktop.cpp
  LIBS nudgewell_engine LABELS x11 switchers)

# The same without a window manager: the program starts its own X server with none
# (scripts/x11-session.sh --no-wm), whatever session the tests run in.
add_executable(x11_window_list_no_wm_test
  ${CMAKE_CURRENT_LIST_DIR}/window_list_no_wm_test.cpp ${CMAKE_CURRENT_LIST_DIR}/test_desktop.cpp)
target_link_libraries(x11_window_list_no_wm_test PRIVATE nudgewell_engine nw_test_main)
target_include_directories(x11_window_list_no_wm_test PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(x11_window_list_no_wm_test PRIVATE ${NW_WARNINGS})
add_test(NAME x11_window_list_no_wm
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/x11-session.sh --no-wm $<TARGET_FILE:x11_window_list_no_wm_test>)
set_tests_properties(x11_window_list_no_wm PROPERTIES LABELS "x11;switchers" TIMEOUT 120)
