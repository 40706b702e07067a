# glidestone.exe's own resource script (version record, icon, manifest) compiled with windres into
# a small test program that reads the resources back from its own file under wine. The program
# itself cannot be linked here (no Qt for Windows is packaged).
set(NW_ICON_FILE ${PROJECT_SOURCE_DIR}/assets/icon.ico)
set(NW_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/app/gui/windows/glidestone.manifest)
configure_file(${PROJECT_SOURCE_DIR}/app/gui/windows/glidestone.rc.in ${CMAKE_CURRENT_BINARY_DIR}/resources_test.rc @ONLY)
nw_add_test(NAME wine_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp ${CMAKE_CURRENT_BINARY_DIR}/resources_test.rc
  LIBS version LABELS foundation)
