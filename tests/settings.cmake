pv_add_test(NAME tst_settings LIBS pvcore SOURCES settings/tst_settings.cpp)
