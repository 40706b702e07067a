# The controller on Qt's offscreen platform: start-up, window size, hotkey window work, the
find_package(Qt6 REQUIRED COMPONENTS Test)
# emergency stop's bounded wait, the Start/End button and the theme at start-up.
nw_add_test(NAME varnel_app_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/varnel_app_test.cpp
            LIBS nudgewell_gui Qt6::Test LABELS gui spine threads ENVIRONMENT QT_QPA_PLATFORM=offscreen)
# The window icons beside the test program, where the controller looks for them.
add_custom_command(TARGET varnel_app_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/assets/icon.ico
          ${PROJECT_SOURCE_DIR}/assets/icon_dark.ico ${PROJECT_SOURCE_DIR}/assets/icon_light.ico
          $<TARGET_FILE_DIR:varnel_app_test>
  VERBATIM)
