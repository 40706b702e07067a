nw_add_test(NAME command_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
            LIBS nudgewell_app LABELS unit spine)
