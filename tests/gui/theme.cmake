# The theme registry and the window icon, on Qt's offscreen platform.
nw_add_test(NAME theme_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_test.cpp
            LIBS nudgewell_ui LABELS gui theme ENVIRONMENT QT_QPA_PLATFORM=offscreen)
target_compile_definitions(theme_test PRIVATE NW_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
