pv_add_test(NAME tst_settings LIBS pvcore SOURCES settings/tst_settings.cpp)
pv_add_test(NAME tst_setup_page LIBS pvgui SOURCES settings/tst_SetupPage.cpp)
