# The program from its command line with fakes in place of its devices, key sources, screen and
# fatal error box, each case in a process of its own: what a fatal error stops before it is shown.
# The program looks for the X display before its toolkit starts (offscreen here), so the case runs
# in the X session.
nw_add_test(NAME program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
            LIBS nudgewell_gui LABELS gui x11 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
