nw_add_test(NAME hotkeys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkeys_test.cpp
            LIBS nudgewell_app LABELS unit hotkeys threads)
