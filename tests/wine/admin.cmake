# The administrator check of the Windows set-up wizard on the real shell library (under wine).
nw_add_test(NAME wine_admin_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin_test.cpp
  LIBS nudgewell_platform LABELS onboarding)
