# Service tests: the text operations without any server, the transport and
# the worker over real TLS against tools/fake-operator (needs python3, openssl).
target_sources(pvtestsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/FakeOperator.h
  ${CMAKE_CURRENT_LIST_DIR}/support/FakeOperator.cpp)

pv_add_test(NAME tst_service_text LIBS pvcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_ServiceText.cpp)
pv_add_test(NAME tst_service_transport LIBS pvcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service/tst_SoapTransport.cpp)
