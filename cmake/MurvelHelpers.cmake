# Build conventions shared by every layer, test and tool.

function(murvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                                             -Woverloaded-virtual -Wno-missing-field-initializers)
    if(MURVEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The third-party headers that most files include, precompiled once per kind of target. Project headers stay
# out: an edit of one of them would rebuild every file.
set(MURVEL_PCH_CORE
    <algorithm> <chrono> <cmath> <functional> <map> <memory> <optional> <set> <stdexcept> <string> <utility>
    <vector> <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
    <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant> <QCoroTask> <nlohmann/json.hpp>)
set(MURVEL_PCH_WIDGETS ${MURVEL_PCH_CORE}
    <QApplication> <QColor> <QEvent> <QFont> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
    <QMouseEvent> <QPainter> <QPainterPath> <QPixmap> <QRegularExpression> <QScrollArea> <QScrollBar>
    <QStackedWidget> <QVBoxLayout> <QWidget>)
# QTest stays out: it reads QT_TESTCASE_BUILDDIR, which differs for every test folder, so one precompiled
# copy could serve none of them.
set(MURVEL_PCH_TESTS ${MURVEL_PCH_WIDGETS} <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# murvel_fast_build(<target> [TESTS] PCH <CORE|WIDGETS|TESTS> [REUSE_FROM <target>] [BATCH_BYTES <n>]): the target
# compiles its sources in unity batches (MURVEL_UNITY; a test binary's batches hold fewer bytes, its files being
# heavier; BATCH_BYTES sets another budget),
# with the precompiled headers of its kind (its own, or those of a target of the same kind and flags), and with
# its moc output spread over a few files of its own.
function(murvel_fast_build target)
    cmake_parse_arguments(ARG "TESTS" "PCH;REUSE_FROM;BATCH_BYTES" "" ${ARGN})
    if(MURVEL_UNITY)
        if(ARG_BATCH_BYTES)
            set(budget ${ARG_BATCH_BYTES})
        elseif(ARG_TESTS)
            set(budget ${MURVEL_UNITY_TEST_BATCH_BYTES})
        else()
            set(budget ${MURVEL_UNITY_BATCH_BYTES})
        endif()
        murvel_unity_groups(${target} ${budget})
        # In a batch each .cpp is an included file, and g++ then takes its anonymous types for a header's.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(ARG_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
    elseif(ARG_PCH)
        target_precompile_headers(${target} PRIVATE ${MURVEL_PCH_${ARG_PCH}})
    endif()
    murvel_moc_batches(${target})
endfunction()

# Puts the target's .cpp files, in their order, into unity batches of at most MURVEL_UNITY_BATCH_SIZE files and
# about <budget> bytes of source, so that a run of heavy files never makes one slow unit. A file that alone
# exceeds the budget gets a batch of its own.
function(murvel_unity_groups target budget)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(group 0)
    set(count 0)
    set(bytes 0)
    foreach(source ${sources})
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS "${path}")
            continue()
        endif()
        file(SIZE "${path}" size)
        math(EXPR after "${bytes} + ${size}")
        if(count GREATER 0 AND (count GREATER_EQUAL MURVEL_UNITY_BATCH_SIZE OR after GREATER budget))
            math(EXPR group "${group} + 1")
            set(count 0)
            set(bytes 0)
        endif()
        set_property(SOURCE "${path}" PROPERTY UNITY_GROUP "${target}_${group}")
        math(EXPR count "${count} + 1")
        math(EXPR bytes "${bytes} + ${size}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Automoc gathers the moc output of every header that no source includes into one file, which then parses
# the whole target's headers at once. Instead, the headers that declare Qt objects are found here and their
# moc output is included by generated files of a dozen headers each. A header that gains a Qt macro later
# still gets its moc output from automoc's own file until the next configure.
function(murvel_moc_batches target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(headers)
    foreach(source ${sources})
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        if(path MATCHES "\\.cpp$")
            string(REGEX REPLACE "\\.cpp$" ".h" path "${path}")
        endif()
        if(path MATCHES "\\.h$" AND EXISTS "${path}" AND path MATCHES "^${CMAKE_SOURCE_DIR}/")
            list(APPEND headers "${path}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(SORT headers)
    set(includes)
    foreach(header ${headers})
        file(STRINGS "${header}" macros REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)")
        if(macros)
            file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${header}")
            get_filename_component(folder "${relative}" DIRECTORY)
            get_filename_component(name "${relative}" NAME_WE)
            list(APPEND includes "#include \"${folder}/moc_${name}.cpp\"")
        endif()
    endforeach()
    list(LENGTH includes count)
    set(batch_size 12)
    set(index 0)
    set(batch 0)
    set(content)
    set(batch_files)
    foreach(line ${includes})
        string(APPEND content "${line}\n")
        math(EXPR index "${index} + 1")
        math(EXPR left "${count} - ${index}")
        math(EXPR filled "${index} % ${batch_size}")
        if(filled EQUAL 0 OR left EQUAL 0)
            set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs/mocs_${batch}.cpp")
            file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated by murvel_moc_batches.\n${content}" @ONLY)
            list(APPEND batch_files "${file}")
            set(content)
            math(EXPR batch "${batch} + 1")
        endif()
    endforeach()
    if(batch_files)
        set_source_files_properties(${batch_files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        target_sources(${target} PRIVATE ${batch_files})
    endif()
endfunction()

# murvel_program_part(<target>...): the targets are parts of the installed program, laid out as in bin/ (the
# program folder) or bin/data/ (the app code's folder), wherever their output goes. The layers and the app's
# libraries call it themselves; cmake/MurvelInstall.cmake installs every part from this one list.
function(murvel_program_part)
    set_property(GLOBAL APPEND PROPERTY MURVEL_PROGRAM_PARTS ${ARGN})
endfunction()

# murvel_layer(<target> DIR <folder> [OUTPUT_DIR <dir>] [EXCLUDE <files...>] [PCH <kind>] [NOT_INSTALLED]
# LIBS <libs...>): a shared library made of every source file of one folder (subfolders included), so that
# parallel work on a layer only ever adds files. EXCLUDE names files (relative to the folder) that another
# library of the build is made of. NOT_INSTALLED: the program has another library made of the same objects.
# A layer with no code yet is an interface library, so its users need not wait for it.
function(murvel_layer target)
    cmake_parse_arguments(ARG "NOT_INSTALLED" "DIR;OUTPUT_DIR;PCH" "LIBS;EXCLUDE" ${ARGN})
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
    if(NOT ARG_PCH)
        set(ARG_PCH CORE)
    endif()
    murvel_fast_build(${target} PCH ${ARG_PCH})
    if(ARG_OUTPUT_DIR)
        set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIR}")
    endif()
    if(NOT ARG_NOT_INSTALLED)
        murvel_program_part(${target})
    endif()
endfunction()

# murvel_test(<name> DIR <folder> LIBS <libs...>): one GoogleTest binary of every .cpp in a tests folder,
# run by CTest under the offscreen platform. The test binaries of the app code share one set of precompiled
# headers, made by murvel_test_pch (tests/CMakeLists.txt), whose flags all of them have.
# Test code is optimised for debugging (-Og) in the optimised builds: it compiles in about three quarters of the
# time, and the code under test keeps the build's own optimisation.
function(murvel_test_code target)
    if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
        target_compile_options(${target} PRIVATE -Og)
    endif()
endfunction()

function(murvel_test name)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
                                             POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} murvel_test_main GTest::gtest GTest::gmock Qt6::Test)
    murvel_warnings(${name})
    murvel_test_code(${name})
    if("app" IN_LIST ARG_LIBS)
        murvel_fast_build(${name} TESTS REUSE_FROM murvel_test_pch)
    else()
        murvel_fast_build(${name} TESTS) # the few tests below the app code: their flags are not the app's
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MURVEL_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};MURVEL_BIN_DIR=${MURVEL_BIN_DIR}"
        TIMEOUT 300)
endfunction()
