# The target tazel_microhttpd: GNU libmicrohttpd, the web view's HTTP layer, found through
# pkg-config as Debian describes it. Global so that each folder links the same target.
include_guard(GLOBAL)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET GLOBAL libmicrohttpd>=0.9.75)
add_library(tazel_microhttpd INTERFACE)
target_link_libraries(tazel_microhttpd INTERFACE PkgConfig::MICROHTTPD Threads::Threads)
