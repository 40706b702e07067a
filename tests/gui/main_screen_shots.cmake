# The main screen as a person sees it: every system's variant rendered on a private X server
# (Xvfb) in both themes and both views, saved in build/main_screen_shots, with colour probes.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(main_screen_shots ${CMAKE_CURRENT_LIST_DIR}/main_screen_shots.cpp)
target_link_libraries(main_screen_shots PRIVATE nudgewell_gui Qt6::Test)
target_compile_options(main_screen_shots PRIVATE ${NW_WARNINGS})
foreach(system Windows Darwin Linux)
  add_test(NAME main_screen_shots_${system}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/x11-session.sh --no-wm $<TARGET_FILE:main_screen_shots>
            --os ${system} --out ${CMAKE_BINARY_DIR}/main_screen_shots --assets ${PROJECT_SOURCE_DIR}/assets --check)
  set_tests_properties(main_screen_shots_${system} PROPERTIES LABELS "gui;screenshots" TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endforeach()
