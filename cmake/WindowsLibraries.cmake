# The libraries Orvane.exe links statically, each built from Debian's source
# package by cmake/DebianSourceLibrary.cmake, of the version the machine's
# native development package has (the native build links that one), so that
# both platforms encode with the same code.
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

orvane_debian_library(ogg SOURCE libogg VERSION_OF libogg-dev BUILD cmake
    ARGS -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
    LIBRARIES ogg
    LICENSES COPYING)

orvane_debian_library(opus SOURCE opus VERSION_OF libopus-dev BUILD autotools
    ARGS --disable-doc --disable-extra-programs --disable-stack-protector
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

set(ORVANE_WINDOWS_LIBRARY_LICENSES
    ${flac_LICENSE_FILES} ${ogg_LICENSE_FILES} ${opus_LICENSE_FILES} ${opusenc_LICENSE_FILES})

# The network view's QR codes: qrcodegen's C++ library (MIT).
orvane_debian_library(qrcodegen SOURCE qr-code-generator VERSION_OF libqrcodegencpp-dev
    BUILD script SCRIPT ${CMAKE_CURRENT_LIST_DIR}/qrcodegen-build.cmake
    LIBRARIES qrcodegencpp
    LICENSES debian/copyright)
list(APPEND ORVANE_WINDOWS_LIBRARY_LICENSES ${qrcodegen_LICENSE_FILES})
