# Fails when a test program lists a parameterised case as raw bytes
# ("GetParam() = 24-byte object <...>") instead of a readable description:
# such a case cannot be told apart from its neighbours when it fails.
# PROGRAMS: the test programs, separated by ";" (passed as "|").
string(REPLACE "|" ";" _programs "${PROGRAMS}")
foreach(program ${_programs})
    execute_process(COMMAND ${program} --gtest_list_tests
                    OUTPUT_VARIABLE listed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${program} --gtest_list_tests failed")
    endif()
    string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" unreadable "${listed}")
    if(unreadable)
        list(GET unreadable 0 first)
        message(FATAL_ERROR "${program} lists a case as bytes: ${first}")
    endif()
endforeach()
