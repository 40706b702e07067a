# Every include of the program's own sources points down the layers (see the table in the test).
nw_add_test(NAME layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LABELS layout)
target_compile_definitions(layout_test PRIVATE NW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
