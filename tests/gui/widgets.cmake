# The themed widgets (switch, step slider, setting row, card, key-cap badge, theme button) on Qt's
# offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
nw_add_test(NAME widgets_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_test.cpp
            LIBS nudgewell_ui Qt6::Test LABELS gui widgets ENVIRONMENT QT_QPA_PLATFORM=offscreen)
