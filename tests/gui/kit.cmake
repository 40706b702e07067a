# The drawing kit (packing layout, painted button, label) on Qt's offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
nw_add_test(NAME kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp
            LIBS nudgewell_ui Qt6::Test LABELS gui kit ENVIRONMENT QT_QPA_PLATFORM=offscreen)
