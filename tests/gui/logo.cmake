# The main screen's logo: the Lanczos resampler, the picture pair and the label that follows the
# appearance, on Qt's offscreen platform.
nw_add_test(NAME logo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logo_test.cpp
            LIBS nudgewell_gui LABELS gui main_screen ENVIRONMENT QT_QPA_PLATFORM=offscreen)
