# A cold build (each of the test run's two trees) spends much of its compiles parsing the same
# headers again: the test framework in every test file, the standard library's in all of them.
# Here each is parsed once per group of targets that compile with the same flags, and loaded in
# every file of the group: about a second saved a file.
#
# Qt's headers stay out. Its files compile position-independent, so they cannot share the
# groups' headers, and a window library or a test with Qt has too few files to pay for one of
# its own (a precompiled Qt header takes 7 to 13 seconds, and saves one or two a file). The JSON
# library stays out too: a header that size costs every file that loads it more than a second,
# and only a few files use it.
#
# The dev preset turns this off: ccache caches no compile that uses a precompiled header unless
# told to be sloppy about it, so a warm ccache gains more than this does; and a tree without
# them is where a file that lacks an #include of its own still fails to compile.
#
# GCC loads a precompiled header only where the flags that shape it agree, and falls back to
# parsing its text otherwise; CMake asks for -Winvalid-pch, so a group whose flags drift apart
# shows as warnings, not as a silently slower build. Through a precompiled header GCC 12 also
# reports the false -Warray-bounds it finds in libstdc++'s string copies at -O1 and -O2, which it
# keeps quiet otherwise: such a warning in the package's tree alone is one of those.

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

# What most of the project's own files include, directly or through its headers.
set(tazel_std_headers <algorithm> <array> <charconv> <chrono> <filesystem> <functional> <map>
    <memory> <optional> <string> <string_view> <system_error> <vector>)

# The test programs without Qt, which all compile with the same flags, reuse one header. It is
# made by a target of its own with none of their macros: GCC refuses a precompiled header made
# with a macro on the command line that the file loading it does not define.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tazel_test_headers.cpp CONTENT "")
add_library(tazel_test_headers OBJECT ${CMAKE_BINARY_DIR}/tazel_test_headers.cpp)
target_link_libraries(tazel_test_headers PRIVATE GTest::gtest)
tazel_quick_test_flags(tazel_test_headers)
set(tazel_test_owner tazel_test_headers)
target_precompile_headers(${tazel_test_owner} PRIVATE <gtest/gtest.h> ${tazel_std_headers})
get_property(tazel_test_programs GLOBAL PROPERTY TAZEL_TEST_PROGRAMS)
foreach(target IN LISTS tazel_test_programs)
    tazel_compiles_with_qt(${target} with_qt)
    if(NOT with_qt)
        target_precompile_headers(${target} REUSE_FROM ${tazel_test_owner})
    endif()
endforeach()

# The libraries without Qt, likewise.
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
set(tazel_library_owner exchange)
target_precompile_headers(${tazel_library_owner} PRIVATE ${tazel_std_headers})
tazel_libraries("${CMAKE_SOURCE_DIR}" tazel_all_libraries)
foreach(target IN LISTS tazel_all_libraries)
    tazel_compiles_with_qt(${target} with_qt)
    if(NOT with_qt AND NOT target STREQUAL tazel_library_owner)
        target_precompile_headers(${target} REUSE_FROM ${tazel_library_owner})
    endif()
endforeach()
