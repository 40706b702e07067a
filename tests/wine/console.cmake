# A windowed program started from a console joins that console (console_child joins it as the
# real program does; the test holds the console and reads its screen).
add_executable(console_child WIN32 ${CMAKE_CURRENT_LIST_DIR}/console_child.cpp)
target_link_libraries(console_child PRIVATE nudgewell_platform)
target_compile_options(console_child PRIVATE ${NW_WARNINGS})
nw_add_test(NAME wine_console_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp LABELS foundation)
add_dependencies(wine_console_test console_child)
