# What makes a second build quick without changing what a first one produces.
#
# ccache (Debian's package): a build that compiles a file it compiled before, in this folder or in
# another clone of the repository on the same machine, takes the object from the cache. The
# paths of the checkout are hashed relative to it, so that clones share one cache; debug
# information of a cached object may name the folder of the clone it was first compiled in.
# Precompiled headers are hashed with their content.
option(MERKBOX_CCACHE "Compile through ccache where it is installed" ON)
find_program(MERKBOX_CCACHE_PROGRAM ccache)
if(MERKBOX_CCACHE AND MERKBOX_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(merkbox_launcher
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${MERKBOX_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${merkbox_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${merkbox_launcher})
endif()

# Precompiled headers, where a header set is parsed by many files: GoogleTest in every test, Qt's
# widgets in the Qt tests. Not in src/: clang-tidy reads its compile commands and cannot read
# g++'s precompiled headers.
option(MERKBOX_PCH "Precompile the Qt and GoogleTest headers" ON)

# merkbox_precompile(TARGET HEADERS...): TARGET precompiles the headers and includes them in each
# of its files.
function(merkbox_precompile target)
    if(MERKBOX_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            # A precompiled header without its time stamp, so that ccache can hash it.
            target_compile_options(${target} PRIVATE
                "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
        endif()
    endif()
endfunction()

# merkbox_reuse_precompiled(TARGET FROM): TARGET uses the headers FROM precompiled, which must be
# compiled with the same options.
function(merkbox_reuse_precompiled target from)
    if(MERKBOX_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            target_compile_options(${target} PRIVATE
                "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
        endif()
    endif()
endfunction()

# The header sets.
set(MERKBOX_STD_HEADERS <filesystem> <functional> <map> <memory> <optional> <string> <vector>)
set(MERKBOX_QT_HEADERS <QApplication> <QCheckBox> <QComboBox> <QLabel> <QLineEdit>
    <QPushButton> <QTimer> <QWidget>)
