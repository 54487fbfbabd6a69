# The target tazel_httplib: cpp-httplib with the threads it needs, for every server of ours.
# Debian builds cpp-httplib as a compiled library described by pkg-config; an upstream install
# comes with a CMake package instead. Included from each folder that serves, found once, and
# global so that each folder links the same target.
include_guard(GLOBAL)
find_package(Threads REQUIRED)
find_package(httplib CONFIG QUIET GLOBAL)
add_library(tazel_httplib INTERFACE)
if(httplib_FOUND)
    target_link_libraries(tazel_httplib INTERFACE httplib::httplib Threads::Threads)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    target_link_libraries(tazel_httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)
endif()
