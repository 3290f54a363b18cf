pv_add_test(NAME tst_logs LIBS pvcore SOURCES app/tst_logs.cpp)
pv_add_test(NAME tst_account_rules LIBS pvcore SOURCES app/tst_account_rules.cpp)
pv_add_test(NAME tst_mainform LIBS pvgui SOURCES app/tst_mainform.cpp)
pv_add_test(NAME tst_logon LIBS pvgui SOURCES app/tst_logon.cpp)
