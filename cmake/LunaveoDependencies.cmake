# Every third-party library comes from Debian's packages (scripts/install-deps.sh).
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(CLI11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system)
# Debian's BulletConfig.cmake has broken relative paths: use CMake's own module.
find_package(Bullet MODULE REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(QR REQUIRED IMPORTED_TARGET qrcodegencpp)
# The UI art's build step rasterises SVG with librsvg onto cairo surfaces.
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# The desktop notification service is reached over D-Bus through GIO.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

if(NOT TARGET lunaveo::bullet)
  add_library(lunaveo::bullet INTERFACE IMPORTED)
  target_include_directories(lunaveo::bullet INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(lunaveo::bullet INTERFACE ${BULLET_LIBRARIES})
endif()

if(LUNAVEO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(LUNAVEO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# cpp-httplib serves only as a scripted peer in tests.
if(LUNAVEO_BUILD_TESTS)
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
  # ZXing reads QR codes back in tests (the share picture of the invitations).
  pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
endif()
