# Service tests: the text operations without any server, the transport and
# the worker over real TLS against tools/fake-operator (needs python3, openssl).
target_sources(pvtestsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/FakeOperator.h
  ${CMAKE_CURRENT_LIST_DIR}/support/FakeOperator.cpp)
# The account with its requests recorded, and the answers tests hand it.
target_sources(pvtestsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/RecordingAccount.h
  ${CMAKE_CURRENT_LIST_DIR}/support/RecordingAccount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/AccountAnswers.h)

pv_add_test(NAME tst_service_text LIBS pvcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_ServiceText.cpp)
pv_add_test(NAME tst_service_transport LIBS pvcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_SoapTransport.cpp)
# The account without a window: its requests recorded, its answers handed
# in, its timers fired by hand; and the rules it decides by.
pv_add_test(NAME tst_account LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_Account.cpp)
pv_add_test(NAME tst_account_rules LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_AccountRules.cpp)

# The resolver shim the transport test preloads into a child of itself to make
# one host name's lookup hang (tests/support/stall_resolver.c). It is built
# without the sanitizers: it goes into processes of every build, and the
# sanitizer runtimes want to be loaded ahead of any preloaded library.
enable_language(C)
add_library(stall_resolver SHARED ${CMAKE_CURRENT_LIST_DIR}/support/stall_resolver.c)
set_property(TARGET stall_resolver PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET stall_resolver PROPERTY LINK_OPTIONS "")
target_link_libraries(stall_resolver PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(tst_service_transport stall_resolver)
target_compile_definitions(tst_service_transport PRIVATE PV_STALL_RESOLVER="$<TARGET_FILE:stall_resolver>")
target_link_libraries(tst_service_transport PRIVATE ${CMAKE_DL_LIBS})
