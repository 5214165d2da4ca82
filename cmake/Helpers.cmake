# Adds every direct child folder that carries a CMakeLists.txt, in name order,
# so a new area joins the build without editing its parent.
function(kj_add_children)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# kj_test(NAME SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...] [COST n] [FIXTURE f]): one GoogleTest
# executable registered with CTest. FIXTURE names the CTest fixture its tests need (run first,
# once for all of them). A high COST starts the long tests first, so that they do not make the tail
# of a parallel run.
# LABELS unit marks a test that starts no process, window or server: `ctest -L unit` is the fast
# run beside the process tests.
# GUI tests run offscreen; every test gets its own runtime folder so player sockets
# of parallel tests never meet.
function(kj_test name)
    cmake_parse_arguments(T "" "TIMEOUT;COST;FIXTURE" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    # The environment goes in through a launcher: gtest_discover_tests splits a list-valued
    # ENVIRONMENT property, and an empty LABELS value would swallow the next property name.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;KJ_BUILD_DIR=${CMAKE_BINARY_DIR};KJ_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    set(labels)
    if(T_LABELS)
        set(labels LABELS "${T_LABELS}")
    endif()
    if(T_COST)
        list(APPEND labels COST ${T_COST})
    endif()
    if(T_FIXTURE)
        list(APPEND labels FIXTURES_REQUIRED ${T_FIXTURE})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT} ${labels})
endfunction()
