# The controller on Qt's offscreen platform: start-up, window size, hotkey window work, the
# emergency stop's bounded wait, the Start/End button and the theme at start-up.
nw_add_test(NAME varnel_app_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/varnel_app_test.cpp
            LIBS nudgewell_gui LABELS gui spine ENVIRONMENT QT_QPA_PLATFORM=offscreen)
