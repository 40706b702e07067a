# The onboarding windows on Qt's offscreen platform: window set-up, modality, close roads and
# completion for the four windows, the macOS steps with their pictures and settings panes, the
# Windows steps with the administrator check, and the providers' hand-over.
find_package(Qt6 REQUIRED COMPONENTS Test)
nw_add_test(NAME onboarding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/onboarding_macos_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/onboarding_windows_test.cpp
  LIBS nudgewell_onboarding Qt6::Test LABELS gui onboarding ENVIRONMENT QT_QPA_PLATFORM=offscreen)
# The pictures are read from beside the program, where the build copies them.
target_compile_definitions(onboarding_test PRIVATE NW_PROGRAM_DIR="$<TARGET_FILE_DIR:glidestone>")
add_dependencies(onboarding_test glidestone)
# The macOS wizard's pictures on a display of device pixel ratio 2, in a program of its own (the
# scale factor is set for the whole process before the application starts).
nw_add_test(NAME onboarding_scaled_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_scaled_test.cpp
  LIBS nudgewell_onboarding Qt6::Test LABELS gui onboarding
  ENVIRONMENT QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2)
