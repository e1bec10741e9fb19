# Static libraries for the cross builds, built from Debian's source packages.
#
# Entry point:
#
#   include(DebianSourceLibrary)
#   orvane_debian_library(<name>
#     SOURCE <source package>            # as apt-get source knows it, e.g. flac
#     [VERSION_OF <binary package>]      # take the version this machine has of it
#     BUILD cmake|autotools|script       # the package's own build system
#     [ARGS <arg>...]                    # cmake -D options, or configure options
#     [SCRIPT <file.cmake>]              # BUILD script: run with cmake -P, given
#                                        # SOURCE_DIR, BUILD_DIR, PREFIX, HOST, CC, AR, JOBS
#     [SUBDIR <folder>]                  # where the build system sits in the source
#     [DEPENDS <name>...]                # earlier orvane_debian_library names
#     LIBRARIES <lib>...                 # lib<lib>.a under the prefix's lib/, in link order
#     [INCLUDE_SUBDIRS <folder>...]      # more include folders under the prefix's include/
#     [DEFINES <macro>...]               # what a user of the static library must define
#     [LICENSES <file>...])              # licence texts in the source, to ship
#
# makes the imported target debian::<name> and sets <name>_PREFIX and
# <name>_LICENSE_FILES (the licence texts copied under the prefix, named
# <name>-<file>). It runs while the build is configured: the source package
# (of the version the machine's own binary package has, with VERSION_OF) is
# fetched with apt-get source through a private apt folder of the build tree,
# whose deb-src entries are those of the machine's own apt configuration
# (debian_source_lines.py), built with the package's own build system by the
# build's C compiler as a static library, and installed into a prefix in the
# build tree. A prefix whose stamp names the same version and recipe is used
# as it is, so a second configure or build does not build it again. Nothing of
# the source is kept outside the build tree.
include_guard(GLOBAL)

set(ORVANE_DEBIAN_LIBRARY_DIR ${CMAKE_CURRENT_LIST_DIR})

function(_orvane_debian_run log)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    list(JOIN ARGN " " command)
    file(APPEND ${log} "$ ${command}\n${out}\n")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Debian source library: `${command}` failed (${result}); see ${log}")
    endif()
endfunction()

# The private apt folder, its deb-src entries and package lists, made once
# per configure.
function(_orvane_debian_apt_options out_var log)
    set(apt ${CMAKE_BINARY_DIR}/debian-libraries/apt)
    set(options
        -o Dir::Etc::SourceList=/dev/null
        -o Dir::Etc::SourceParts=${apt}/sources.list.d
        -o Dir::State=${apt}/state
        -o Dir::State::status=/var/lib/dpkg/status
        -o Dir::Cache=${apt}/cache
        -o Debug::NoLocking=1)
    # As root apt hands the download to its own user, who cannot write here.
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
        list(APPEND options -o APT::Sandbox::User=root)
    endif()
    get_property(updated GLOBAL PROPERTY ORVANE_DEBIAN_APT_UPDATED)
    if(NOT updated)
        file(MAKE_DIRECTORY ${apt}/sources.list.d ${apt}/state/lists/partial
             ${apt}/cache/archives/partial)
        find_program(ORVANE_APT_GET apt-get REQUIRED)
        find_program(ORVANE_DPKG_SOURCE dpkg-source)
        if(NOT ORVANE_DPKG_SOURCE)
            message(FATAL_ERROR "dpkg-source is missing: bash tools/install-deps.sh brings dpkg-dev")
        endif()
        find_program(ORVANE_PYTHON3 NAMES python3 REQUIRED)
        _orvane_debian_run(${log} ${ORVANE_PYTHON3}
            ${ORVANE_DEBIAN_LIBRARY_DIR}/debian_source_lines.py
            ${apt}/sources.list.d/orvane-deb-src.sources)
        _orvane_debian_run(${log} ${ORVANE_APT_GET} -q ${options} update)
        set_property(GLOBAL PROPERTY ORVANE_DEBIAN_APT_UPDATED TRUE)
    endif()
    set(${out_var} ${options} PARENT_SCOPE)
endfunction()

function(orvane_debian_library name)
    cmake_parse_arguments(PARSE_ARGV 1 lib "" "SOURCE;VERSION_OF;BUILD;SCRIPT;SUBDIR"
        "ARGS;DEPENDS;LIBRARIES;INCLUDE_SUBDIRS;DEFINES;LICENSES")
    if(NOT lib_SOURCE OR NOT lib_BUILD OR NOT lib_LIBRARIES)
        message(FATAL_ERROR "orvane_debian_library(${name}): SOURCE, BUILD and LIBRARIES are needed")
    endif()
    set(root ${CMAKE_BINARY_DIR}/debian-libraries/${name})
    set(prefix ${root}/prefix)
    set(log ${root}/log.txt)

    # The same version as the native build's development package, where
    # the machine has it; otherwise the newest the sources offer.
    set(request ${lib_SOURCE})
    if(lib_VERSION_OF)
        execute_process(COMMAND dpkg-query -W -f=\${source:Version} ${lib_VERSION_OF}
            RESULT_VARIABLE found OUTPUT_VARIABLE version ERROR_QUIET)
        if(found EQUAL 0 AND version)
            set(request ${lib_SOURCE}=${version})
        endif()
    endif()

    execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
        OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(dep_prefixes)
    foreach(dep IN LISTS lib_DEPENDS)
        list(APPEND dep_prefixes ${${dep}_PREFIX})
    endforeach()
    set(recipe "${request}|${host}|${lib_BUILD}|${lib_ARGS}|${lib_SUBDIR}|${dep_prefixes}")
    if(lib_SCRIPT)
        file(SHA256 ${lib_SCRIPT} script_hash)
        string(APPEND recipe "|${script_hash}")
    endif()
    string(SHA256 recipe_hash "${recipe}")
    set(stamp ${prefix}/.orvane-built)
    set(built "")
    if(EXISTS ${stamp})
        file(READ ${stamp} built)
    endif()

    if(NOT built STREQUAL recipe_hash)
        message(STATUS "Building ${request} from Debian's source for ${host}")
        file(REMOVE_RECURSE ${root})
        file(MAKE_DIRECTORY ${root}/source ${root}/build)
        _orvane_debian_apt_options(apt_options ${log})
        execute_process(COMMAND ${ORVANE_APT_GET} -q ${apt_options} source --only-source ${request}
            WORKING_DIRECTORY ${root}/source
            RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
        file(APPEND ${log} "$ apt-get source ${request}\n${out}\n")
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "apt-get source ${request} failed; see ${log}")
        endif()
        file(GLOB unpacked LIST_DIRECTORIES true ${root}/source/*)
        list(FILTER unpacked EXCLUDE REGEX "\\.(dsc|tar\\..*|diff\\.gz|asc)$")
        list(LENGTH unpacked count)
        if(NOT count EQUAL 1)
            message(FATAL_ERROR "apt-get source ${request} gave no one folder: ${unpacked}")
        endif()
        set(source_dir ${unpacked})
        if(lib_SUBDIR)
            set(source_dir ${source_dir}/${lib_SUBDIR})
        endif()
        cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
        string(REPLACE ";" ":" pkg_config_dirs "${dep_prefixes}")
        set(pkg_config_path "")
        foreach(dep_prefix IN LISTS dep_prefixes)
            list(APPEND pkg_config_path ${dep_prefix}/lib/pkgconfig)
        endforeach()
        string(REPLACE ";" ":" pkg_config_path "${pkg_config_path}")
        # Only the dependencies' own .pc files, never the build machine's.
        set(env ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${pkg_config_path} PKG_CONFIG_PATH=)

        if(lib_BUILD STREQUAL "cmake")
            _orvane_debian_run(${log} ${env} ${CMAKE_COMMAND} -S ${source_dir} -B ${root}/build
                -G ${CMAKE_GENERATOR}
                -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX=${prefix}
                -DCMAKE_INSTALL_LIBDIR=lib
                -DBUILD_SHARED_LIBS=OFF
                "-DCMAKE_PREFIX_PATH=${dep_prefixes}"
                ${lib_ARGS})
            _orvane_debian_run(${log} ${CMAKE_COMMAND} --build ${root}/build -j ${jobs})
            _orvane_debian_run(${log} ${CMAKE_COMMAND} --install ${root}/build)
        elseif(lib_BUILD STREQUAL "autotools")
            if(NOT EXISTS ${source_dir}/configure)
                _orvane_debian_run(${log} ${CMAKE_COMMAND} -E chdir ${source_dir} autoreconf -fi)
            endif()
            _orvane_debian_run(${log} ${env} CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR}
                RANLIB=${CMAKE_RANLIB} CFLAGS=-O2
                ${CMAKE_COMMAND} -E chdir ${root}/build
                sh ${source_dir}/configure --host=${host} --prefix=${prefix} --libdir=${prefix}/lib
                --disable-shared --enable-static ${lib_ARGS})
            _orvane_debian_run(${log} make -C ${root}/build -j${jobs})
            _orvane_debian_run(${log} make -C ${root}/build install)
        elseif(lib_BUILD STREQUAL "script")
            _orvane_debian_run(${log} ${env} ${CMAKE_COMMAND}
                -DSOURCE_DIR=${source_dir} -DBUILD_DIR=${root}/build -DPREFIX=${prefix}
                -DHOST=${host} -DCC=${CMAKE_C_COMPILER} -DAR=${CMAKE_AR} -DJOBS=${jobs}
                "-DARGS=${lib_ARGS}" -P ${lib_SCRIPT})
        else()
            message(FATAL_ERROR "orvane_debian_library(${name}): unknown BUILD ${lib_BUILD}")
        endif()

        file(MAKE_DIRECTORY ${prefix}/licenses)
        foreach(licence IN LISTS lib_LICENSES)
            configure_file(${unpacked}/${licence} ${prefix}/licenses/${name}-${licence} COPYONLY)
        endforeach()
        # The source and the objects are not needed again.
        file(REMOVE_RECURSE ${root}/source ${root}/build)
        file(WRITE ${stamp} ${recipe_hash})
    endif()

    set(libraries)
    foreach(library IN LISTS lib_LIBRARIES)
        set(file ${prefix}/lib/lib${library}.a)
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "orvane_debian_library(${name}): ${file} was not built; see ${log}")
        endif()
        list(APPEND libraries ${file})
    endforeach()
    set(includes ${prefix}/include)
    foreach(subdir IN LISTS lib_INCLUDE_SUBDIRS)
        list(APPEND includes ${prefix}/include/${subdir})
    endforeach()
    set(dep_targets)
    foreach(dep IN LISTS lib_DEPENDS)
        list(APPEND dep_targets debian::${dep})
    endforeach()
    add_library(debian::${name} INTERFACE IMPORTED GLOBAL)
    target_include_directories(debian::${name} SYSTEM INTERFACE ${includes})
    target_link_libraries(debian::${name} INTERFACE ${libraries} ${dep_targets})
    target_compile_definitions(debian::${name} INTERFACE ${lib_DEFINES})

    set(licence_files)
    foreach(licence IN LISTS lib_LICENSES)
        list(APPEND licence_files ${prefix}/licenses/${name}-${licence})
    endforeach()
    set(${name}_PREFIX ${prefix} PARENT_SCOPE)
    set(${name}_LICENSE_FILES ${licence_files} PARENT_SCOPE)
endfunction()
