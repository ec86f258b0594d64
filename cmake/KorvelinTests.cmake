# How a test is registered with CTest: every tests/**/CMakeLists.txt goes through these.

set(KORVELIN_MIT_XVFB ${PROJECT_SOURCE_DIR}/tests/support/mit_xvfb.sh)
set(KORVELIN_MIT_PULSE ${PROJECT_SOURCE_DIR}/tests/support/mit_pulse.sh)
set(KORVELIN_MIT_PIPEWIRE ${PROJECT_SOURCE_DIR}/tests/support/mit_pipewire.sh)
set(KORVELIN_MIT_WESTON ${PROJECT_SOURCE_DIR}/tests/support/mit_weston.sh)
set(KORVELIN_GTEST_LAUF ${PROJECT_SOURCE_DIR}/tests/support/gtest_lauf.sh)

# What every test gets in the sanitizer build: Qt, the graphics stack and the D-Bus library
# keep a few process-lifetime allocations, and an UBSan report comes with its stack.
set(KORVELIN_SANITIZER_UMGEBUNG "ASAN_OPTIONS=detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# korvelin_test(NAME COMMAND command [argument ...] TIMEOUT seconds [LABELS label ...] [SKIP]
#               [RUN_SERIAL] [ENVIRONMENT VAR=value ...] [ENVIRONMENT_MODIFICATION op ...])
# A test CTest runs as a command: a script, or a program behind the wrappers above. SKIP: exit
# status 77 means skipped (gtest_lauf.sh's skips, a script that cannot run here). A test
# labelled echtzeit runs alone: real-time audio and timing must not compete with a full
# machine of other tests.
function(korvelin_test name)
    cmake_parse_arguments(ARG "SKIP;RUN_SERIAL" "TIMEOUT"
                          "COMMAND;LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
    if(NOT ARG_COMMAND OR NOT ARG_TIMEOUT OR ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvelin_test(${name}): COMMAND and TIMEOUT are needed, and only "
                            "the arguments above are known (${ARG_UNPARSED_ARGUMENTS})")
    endif()
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    set(env ${ARG_ENVIRONMENT})
    if(KORVELIN_SANITIZE)
        list(APPEND env ${KORVELIN_SANITIZER_UMGEBUNG})
    endif()
    if(env)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
    if(ARG_ENVIRONMENT_MODIFICATION)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
                                                "${ARG_ENVIRONMENT_MODIFICATION}")
    endif()
    if(ARG_SKIP)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RUN_SERIAL OR "echtzeit" IN_LIST ARG_LABELS)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()

# korvelin_gtest(NAME SOURCES ... LIBS ... [XVFB] [PULSE] [LABELS ...])
# A GoogleTest program, run by CTest; XVFB and PULSE run it on its own Xvfb server and
# PulseAudio null sink.
function(korvelin_gtest name)
    korvelin_testprogramm(gtest ${name} ${ARGN})
endfunction()

# korvelin_qtest(NAME SOURCES ... LIBS ... [XVFB] [PULSE] [LABELS ...])
# A QtTest program with its own main (QTEST_MAIN), run like korvelin_gtest's.
function(korvelin_qtest name)
    korvelin_testprogramm(qtest ${name} ${ARGN})
endfunction()

# What the two have in common; `art` is gtest or qtest.
function(korvelin_testprogramm art name)
    cmake_parse_arguments(ARG "XVFB;PULSE" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(art STREQUAL "qtest")
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    if(WIN32)
        # Run by tools/windows-test.sh under wine: offscreen, or with XVFB as real Win32
        # windows on wine's X display.
        if(ARG_XVFB)
            set(qpa windows)
        else()
            set(qpa offscreen)
        endif()
        set_property(GLOBAL APPEND PROPERTY KORVELIN_WINDOWS_TESTS
                     "${name} ${qpa} ${art} $<TARGET_FILE:${name}>")
        return()
    endif()
    set(cmd $<TARGET_FILE:${name}>)
    if(art STREQUAL "gtest")
        # GoogleTest's skips reported as skipped, never as passed.
        set(cmd ${KORVELIN_GTEST_LAUF} ${cmd})
    endif()
    if(ARG_XVFB)
        set(cmd ${KORVELIN_MIT_XVFB} ${cmd})
    endif()
    set(serial "")
    if(ARG_PULSE)
        set(cmd ${KORVELIN_MIT_PULSE} ${cmd})
        set(serial RUN_SERIAL)
    endif()
    set(labels "")
    if(ARG_LABELS)
        set(labels LABELS ${ARG_LABELS})
    endif()
    korvelin_test(${name} COMMAND ${cmd} TIMEOUT 600 SKIP ${serial} ${labels}
                  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
