# Every outside library comes from Debian's packages (cmake/debian-packages.txt).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)
find_package(Protobuf REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(AVFORMAT REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# Intel's decimal floating-point library ships static archives only.
find_path(BID_INCLUDE_DIR bid_functions.h REQUIRED)
find_library(BID_LIBRARY NAMES bidgcc000 REQUIRED)
add_library(bid_decimal INTERFACE)
target_include_directories(bid_decimal INTERFACE ${BID_INCLUDE_DIR})
target_link_libraries(bid_decimal INTERFACE ${BID_LIBRARY})

# Header-only test peers.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
# Debian builds the server and client code into a shared library beside the header.
find_library(HTTPLIB_LIBRARY NAMES cpp-httplib REQUIRED)

if(RF_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(SIGCXX REQUIRED IMPORTED_TARGET sigc++-3.0)
  find_package(Boost REQUIRED)
endif()
