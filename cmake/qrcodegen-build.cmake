# BUILD script of qrcodegen for orvane_debian_library: its C++ library is one
# source file, which its own Makefile builds for the build machine only;
# compiled here with the C++ compiler beside the build's C compiler.
string(REGEX REPLACE "gcc([^/]*)$" "g++\\1" CXX "${CC}")
file(MAKE_DIRECTORY ${BUILD_DIR} ${PREFIX}/lib ${PREFIX}/include/qrcodegen)
execute_process(COMMAND ${CXX} -std=c++11 -O2 -c ${SOURCE_DIR}/cpp/qrcodegen.cpp
                        -o ${BUILD_DIR}/qrcodegen.o RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "qrcodegen.cpp did not compile with ${CXX}")
endif()
execute_process(COMMAND ${AR} rcs ${PREFIX}/lib/libqrcodegencpp.a ${BUILD_DIR}/qrcodegen.o
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${AR} could not make libqrcodegencpp.a")
endif()
file(COPY ${SOURCE_DIR}/cpp/qrcodegen.hpp DESTINATION ${PREFIX}/include/qrcodegen)
