# Build conventions shared by every layer.

function(murvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                                             -Woverloaded-virtual -Wno-missing-field-initializers)
    if(MURVEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# murvel_layer(<target> DIR <folder> [OUTPUT_DIR <dir>] [EXCLUDE <files...>] LIBS <libs...>): a shared library
# made of every source file of one folder (subfolders included), so that parallel work on a layer only ever
# adds files. EXCLUDE names files (relative to the folder) that another library of the build is made of.
# A layer with no code yet is an interface library, so its users need not wait for it.
function(murvel_layer target)
    cmake_parse_arguments(ARG "" "DIR;OUTPUT_DIR" "LIBS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources "${ARG_DIR}/${excluded}")
    endforeach()
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${target} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${target} SHARED ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES WINDOWS_EXPORT_ALL_SYMBOLS ON)
    murvel_warnings(${target})
    if(ARG_OUTPUT_DIR)
        set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIR}")
    endif()
endfunction()

# murvel_test(<name> DIR <folder> LIBS <libs...>): one GoogleTest binary of every .cpp in a tests folder,
# run by CTest under the offscreen platform.
function(murvel_test name)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} murvel_test_main GTest::gtest GTest::gmock Qt6::Test)
    murvel_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MURVEL_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};MURVEL_BIN_DIR=${MURVEL_BIN_DIR}"
        TIMEOUT 300)
endfunction()
