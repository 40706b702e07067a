# A windowed program started from a console joins that console (console_child joins it as the
# real program does; the test holds the console and reads its screen), and the console's close
# ends it in order (console_close_child holds a key down with the real keyboard device meanwhile,
# so the test runs alone).
add_executable(console_child WIN32 ${CMAKE_CURRENT_LIST_DIR}/console_child.cpp)
target_link_libraries(console_child PRIVATE nudgewell_platform)
target_compile_options(console_child PRIVATE ${NW_WARNINGS})
add_executable(console_close_child WIN32 ${CMAKE_CURRENT_LIST_DIR}/console_close_child.cpp)
target_link_libraries(console_close_child PRIVATE nudgewell_engine)
target_compile_options(console_close_child PRIVATE ${NW_WARNINGS})
nw_add_test(NAME wine_console_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp LABELS foundation)
add_dependencies(wine_console_test console_child console_close_child)
set_tests_properties(wine_console_test PROPERTIES RUN_SERIAL TRUE)
