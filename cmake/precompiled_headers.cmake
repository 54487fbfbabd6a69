# A cold build (each of the test run's two trees) spends much of its compiles parsing the same
# headers again: the test framework in every test file, the standard library's in all of them,
# Qt's widgets and charts in every window file (four to ten seconds a file). Here each is parsed
# once per group of targets that compile with the same flags, and loaded in every file of the
# group.
#
# The dev preset turns this off: ccache caches no compile that uses a precompiled header unless
# told to be sloppy about it, so a warm ccache gains more than this does; and a tree without
# them is where a file that lacks an #include of its own still fails to compile.
#
# GCC loads a precompiled header only where the flags that shape it agree, and falls back to
# parsing its text otherwise; CMake asks for -Winvalid-pch, so a group whose flags drift apart
# shows as warnings, not as a silently slower build.

# True when TARGET compiles with Qt's headers: Qt is among what it links, or among what those
# link for their users (a private link of a library gives its users no headers).
function(tazel_compiles_with_qt target out)
    set(seen)
    set(queue ${target})
    set(found FALSE)
    while(queue AND NOT found)
        list(POP_FRONT queue item)
        if(item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^Qt6::")
            set(found TRUE)
        endif()
        if(item STREQUAL target)
            get_target_property(links ${item} LINK_LIBRARIES)
        else()
            get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(link IN LISTS links)
            if(link AND NOT link MATCHES "^\\$<")
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# What most of the project's own files include, directly or through its headers: about a
# second a file saved, for files that parse little else.
set(tazel_std_headers <algorithm> <array> <charconv> <chrono> <filesystem> <functional> <map>
    <memory> <optional> <string> <string_view> <system_error> <vector>)

# The test programs: two groups, each precompiled by one of them and reused by the others, since
# every test compiles with the same flags. Qt's headers bring their own flags (position-
# independent code) and macros, so the programs that compile with Qt form a group of their own.
# The JSON library stays out: a header that size costs every file that loads it more than a
# second, and only a few tests read JSON.
set(tazel_plain_test_owner monitor_core_test)
set(tazel_qt_test_owner form1_test)
target_precompile_headers(${tazel_plain_test_owner} PRIVATE <gtest/gtest.h> ${tazel_std_headers})
target_precompile_headers(${tazel_qt_test_owner} PRIVATE <gtest/gtest.h> ${tazel_std_headers}
    <QApplication> <QLabel> <QLineEdit> <QString> <QTimer> <QWidget>)
get_property(tazel_test_programs GLOBAL PROPERTY TAZEL_TEST_PROGRAMS)
foreach(target IN LISTS tazel_test_programs)
    if(target STREQUAL tazel_plain_test_owner OR target STREQUAL tazel_qt_test_owner)
        continue()
    endif()
    tazel_compiles_with_qt(${target} with_qt)
    if(with_qt)
        target_precompile_headers(${target} REUSE_FROM ${tazel_qt_test_owner})
    else()
        target_precompile_headers(${target} REUSE_FROM ${tazel_plain_test_owner})
    endif()
endforeach()

# The libraries: those without Qt share one header of the standard library's; the window
# libraries, most of whose compile is Qt's headers, have one each.
function(tazel_libraries dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tazel_libraries("${subdir}" more)
        list(APPEND targets ${more})
    endforeach()
    set(libraries)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND libraries ${target})
        endif()
    endforeach()
    set(${out} ${libraries} PARENT_SCOPE)
endfunction()
set(tazel_plain_library_owner exchange)
target_precompile_headers(${tazel_plain_library_owner} PRIVATE ${tazel_std_headers})
tazel_libraries("${CMAKE_SOURCE_DIR}" tazel_all_libraries)
foreach(target IN LISTS tazel_all_libraries)
    tazel_compiles_with_qt(${target} with_qt)
    if(NOT with_qt AND NOT target STREQUAL tazel_plain_library_owner)
        target_precompile_headers(${target} REUSE_FROM ${tazel_plain_library_owner})
    endif()
endforeach()
target_precompile_headers(monitor_window PRIVATE <QApplication> <QLabel> <QLineEdit> <QListWidget>
    <QMessageBox> <QPainter> <QProcess> <QWidget>)
target_precompile_headers(feeds_desktop PRIVATE <QMessageBox> <QSettings> <QSystemTrayIcon>
    <QWidget>)
target_precompile_headers(history_window PRIVATE <QAreaSeries> <QCategoryAxis> <QChart>
    <QChartView> <QHeaderView> <QLabel> <QLineSeries> <QPainter> <QTableWidget> <QVBoxLayout>
    <QValueAxis> <QWidget>)
