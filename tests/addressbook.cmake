# Address book rules without a window: the model and its file, the collation
# keys that keep it sorted, number rules and recipients, the imports' parsing.
pv_add_test(NAME tst_AddressBook LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_AddressBook.cpp)
pv_add_test(NAME tst_AnsiCollation LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_AnsiCollation.cpp)
pv_add_test(NAME tst_NumberRules LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_NumberRules.cpp)
pv_add_test(NAME tst_Recipients LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_Recipients.cpp)
pv_add_test(NAME tst_ContactImport LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_ContactImport.cpp)
# What the imports tell the user, and the reading of address book exports.
pv_add_test(NAME tst_ContactImportSummary LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_ContactImportSummary.cpp)
# The tree model over the address book: what it tells a view after a change.
pv_add_test(NAME tst_PersonTreeModel LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_PersonTreeModel.cpp)
# The address book read and sorted beside the window's start.
pv_add_test(NAME tst_AddressBookLoad LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/addressbook/tst_AddressBookLoad.cpp)
