# The platform adapter and the window-list switcher over a scripted window list.
nw_add_test(NAME switchers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_adapter_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/windows_app_switcher_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/lower_text_test.cpp
  LIBS nudgewell_engine LABELS unit switchers)

# The macOS switcher runs `osascript` as a child process: a fake one on PATH stands in for it.
# It needs POSIX processes, so it runs wherever the build is not for Windows.
if(NOT WIN32)
  nw_add_test(NAME macos_switcher_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/macos_app_switcher_test.cpp
    LIBS nudgewell_engine LABELS unit switchers)
endif()
