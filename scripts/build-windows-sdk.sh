#!/usr/bin/env bash
# Rebuilds the Windows x86-64 SDK that scripts/build-windows.sh uses (korvelo-windows-sdk.tar.xz)
# from Debian 12's own source packages, with Debian's MinGW-w64 (GCC 12, posix threads). Not part
# of CI: it takes about 1.5 CPU-hours (Qt is most of it).
#   scripts/build-windows-sdk.sh WORKDIR
#       -> WORKDIR/korvelo-windows-sdk/{qt6,curl,openssl} and WORKDIR/korvelo-windows-sdk.tar.xz
# Then KORVELO_WINDOWS_SDK=WORKDIR scripts/build-windows.sh builds against it.
# What is in it: Qt 6.4.2 (Core, Gui, Widgets, Sql with SQLite, Network, Test; the windows,
# offscreen and minimal platform plugins; the Windows Vista style), libcurl 7.88.1 (HTTP(S) only,
# OpenSSL as the default TLS backend, Schannel as the other), static OpenSSL 3.0, and a toolchain
# file that finds them wherever the SDK is unpacked.
# Needs deb-src entries for bookworm (only for `apt-get source`); the packages come from
# scripts/install-deps.sh windows.
set -euo pipefail
work=$(realpath -m "${1:?usage: scripts/build-windows-sdk.sh WORKDIR}")
"$(dirname "$0")/install-deps.sh" windows; mkdir -p "$work"; cd "$work"
sdk=$work/korvelo-windows-sdk; mkdir -p "$sdk"
jobs=$(nproc)

cat > mingw64.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC

# Sources: Debian's source packages (qt6-base 6.4.2+dfsg-10 with its patches, sqlite3 3.40.1,
# curl 7.88.1, the openssl 3.0.x upstream tarball as Debian ships it).
[ -d qtbase-everywhere-src-6.4.2 ] || apt-get source qt6-base
[ -d sqlite3-3.40.1 ] || apt-get source sqlite3
[ -f curl_7.88.1.orig.tar.gz ] || apt-get source --download-only curl
ls openssl_3.0.*.orig.tar.gz >/dev/null 2>&1 || apt-get source --download-only openssl || true

# Debian removes Qt's bundled SQLite: make the single-file build from Debian's sqlite3 source.
q=$work/qtbase-everywhere-src-6.4.2
if [ ! -f "$q/src/3rdparty/sqlite/sqlite3.c" ]; then
    (mkdir -p sqlite-bld && cd sqlite-bld && ../sqlite3-3.40.1/configure >/dev/null && make sqlite3.c >/dev/null)
    mkdir -p "$q/src/3rdparty/sqlite"
    cp sqlite-bld/sqlite3.c sqlite-bld/sqlite3.h sqlite-bld/sqlite3ext.h "$q/src/3rdparty/sqlite/"
fi

# Qt: Core, Gui, Widgets, Sql (SQLite), Network, Test; windows, offscreen and minimal platform
# plugins (offscreen needs FreeType); no OpenGL, Direct2D, tablet (mingw-w64 has no wintab.h) or
# the DirectWrite 3 font database (it does not link with MinGW in 6.4.2).
cmake -G Ninja -S "$q" -B qt-build -DCMAKE_TOOLCHAIN_FILE="$work/mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk/qt6" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_system_sqlite=OFF -DFEATURE_sql_odbc=OFF \
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_zlib=OFF
cmake --build qt-build -j"$jobs"
cmake --install qt-build --strip

# OpenSSL, static: linked into libcurl (its default TLS backend here) and used by the test server.
o=$(ls -d openssl-3.0.* 2>/dev/null | head -n 1 || true)
if [ -z "$o" ]; then tar xf openssl_3.0.*.orig.tar.gz; o=$(ls -d openssl-3.0.* | head -n 1); fi
(cd "$o" && ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
    no-shared no-tests --prefix="$sdk/openssl" --libdir=lib >/dev/null &&
 make -j"$jobs" build_libs >/dev/null && make install_dev >/dev/null)

# libcurl as a DLL with two TLS backends: OpenSSL (the default) and Schannel; HTTP(S) only.
{ cat mingw64.cmake; echo "list(APPEND CMAKE_FIND_ROOT_PATH $sdk/openssl)"; } > mingw64-ossl.cmake
[ -d curl-7.88.1 ] || tar xf curl_7.88.1.orig.tar.gz
cmake -G Ninja -S curl-7.88.1 -B curl-build -DCMAKE_TOOLCHAIN_FILE="$work/mingw64-ossl.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk/curl" -DBUILD_SHARED_LIBS=ON \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$sdk/openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_USE_SCHANNEL=ON -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_USE_LIBSSH2=OFF -DENABLE_UNIX_SOCKETS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
cmake --build curl-build -j"$jobs"
cmake --install curl-build --strip

# The toolchain file travels with the SDK and finds its libraries wherever it is unpacked; Qt's
# toolchain file loads it by a relative path.
{ cat mingw64.cmake
  echo '# This SDK'"'"'s own libraries, found wherever the SDK was unpacked.'
  echo 'list(APPEND CMAKE_FIND_ROOT_PATH "${CMAKE_CURRENT_LIST_DIR}/qt6" "${CMAKE_CURRENT_LIST_DIR}/curl" "${CMAKE_CURRENT_LIST_DIR}/openssl")'
} > "$sdk/mingw64.cmake"
sed -i 's#^set(__qt_initially_configured_toolchain_file .*#set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../../mingw64.cmake")#' \
    "$sdk/qt6/lib/cmake/Qt6/qt.toolchain.cmake"
rm -rf "$sdk/qt6/doc"
find "$sdk" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

tar -C "$work" -cJf "$work/korvelo-windows-sdk.tar.xz" korvelo-windows-sdk
echo "SDK: $work/korvelo-windows-sdk.tar.xz"
