# The foundation: configuration, logging, preferences storage, stored values, record form and the
# exit path. Builds for every platform (the Windows build runs it under wine).
nw_add_test(NAME foundation_logging_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_logging.cpp
  LIBS nudgewell_core LABELS unit foundation threads)
nw_add_test(NAME foundation_storage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_storage.cpp
  LIBS nudgewell_core LABELS unit foundation)
nw_add_test(NAME foundation_config_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_config.cpp
  LIBS nudgewell_core LABELS unit foundation)
nw_add_test(NAME foundation_values_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_values.cpp
  LIBS nudgewell_core LABELS unit foundation)
