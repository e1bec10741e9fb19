# The libraries Orvane.exe links statically, each built from Debian's source
# package by cmake/DebianSourceLibrary.cmake, of the version the machine's
# native development package has (the native build links that one), so that
# both platforms encode with the same code. libopusenc makes its Ogg pages
# itself, and libFLAC writes no Ogg FLAC here, so libogg is not needed.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSourceLibrary.cmake)

# libFLAC alone: no Ogg FLAC, no programs, no C++ library. The stack
# protector would need MinGW's libssp beside the program.
orvane_debian_library(flac SOURCE flac VERSION_OF libflac-dev BUILD cmake
    ARGS -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF
         -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF
         -DINSTALL_PKGCONFIG_MODULES=OFF -DINSTALL_CMAKE_CONFIG_MODULE=OFF
    LIBRARIES FLAC
    DEFINES FLAC__NO_DLL
    LICENSES COPYING.Xiph)

# Its configure adds _FORTIFY_SOURCE unless it is set already, and MinGW's
# fortified string functions would need libssp too.
orvane_debian_library(opus SOURCE opus VERSION_OF libopus-dev BUILD autotools
    ARGS --disable-doc --disable-extra-programs --disable-stack-protector
         CPPFLAGS=-D_FORTIFY_SOURCE=0
    LIBRARIES opus
    INCLUDE_SUBDIRS opus
    LICENSES COPYING)

# libopusenc resamples the recording's 22050 Hz to Opus's 48 kHz.
orvane_debian_library(opusenc SOURCE libopusenc VERSION_OF libopusenc-dev BUILD autotools
    ARGS --disable-examples --disable-doc
    DEPENDS opus
    LIBRARIES opusenc
    INCLUDE_SUBDIRS opus
    LICENSES COPYING)

# The network view's QR codes: qrcodegen's C++ library (MIT).
orvane_debian_library(qrcodegen SOURCE qr-code-generator VERSION_OF libqrcodegencpp-dev
    BUILD script SCRIPT ${CMAKE_CURRENT_LIST_DIR}/qrcodegen-build.cmake
    LIBRARIES qrcodegencpp
    LICENSES debian/copyright)

# The libraries' licence texts for the zips and installers, which carry them
# beside LICENSE.txt: licenses/LICENSE-<library>.txt beside Orvane.exe in
# the build tree, in CRLF for Notepad.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/licenses)
foreach(entry flac=libFLAC opus=libopus opusenc=libopusenc qrcodegen=qrcodegen)
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 shown)
    file(READ ${${name}_LICENSE_FILES} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_BINARY_DIR}/licenses/LICENSE-${shown}.txt "${text}")
endforeach()
