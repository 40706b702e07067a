# The main screen on Qt's offscreen platform: layout, system variants, logo, callbacks, looks,
# theme recolouring, views, load_settings and failing callbacks.
find_package(Qt6 REQUIRED COMPONENTS Test)
nw_add_test(NAME main_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_screen_test.cpp
            LIBS nudgewell_gui Qt6::Test LABELS gui main_screen ENVIRONMENT QT_QPA_PLATFORM=offscreen)
target_compile_definitions(main_screen_test PRIVATE NW_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
