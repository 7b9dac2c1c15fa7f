# The extended reals, in their own executable: the long run repeats the
# differential tests with 10^9 cases per operation.
if(BUILD_TESTING)
  file(GLOB EXTENDED_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  quarvel_test(extended_tests ${EXTENDED_TESTS})
  target_link_libraries(extended_tests PRIVATE pc)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    target_link_libraries(extended_tests PRIVATE quadmath)  # the reference for sine and cosine
  endif()
  if(QUARVEL_LONG_TESTS)
    add_test(NAME extended_differential_long COMMAND extended_tests --gtest_filter=*Differential*)
    set_tests_properties(extended_differential_long PROPERTIES LABELS long TIMEOUT 36000
      ENVIRONMENT QUARVEL_EXTENDED_CASES=1000000000)
  endif()
endif()
