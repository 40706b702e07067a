# The widget gallery: every themed widget in both themes on a private X server (Xvfb), saved as
# screenshots in build/gallery for a person to look at, with a few colours checked.
add_executable(nudgewell_gallery ${CMAKE_CURRENT_LIST_DIR}/gallery.cpp)
target_link_libraries(nudgewell_gallery PRIVATE nudgewell_ui)
target_compile_options(nudgewell_gallery PRIVATE ${NW_WARNINGS})
add_test(NAME gallery_screenshots
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/x11-session.sh --no-wm
          $<TARGET_FILE:nudgewell_gallery> ${CMAKE_BINARY_DIR}/gallery)
set_tests_properties(gallery_screenshots PROPERTIES LABELS "gui;gallery" TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=xcb")
