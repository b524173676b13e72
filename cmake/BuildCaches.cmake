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

# Test files compiled in batches: each file pays once more for what every test reads (GoogleTest,
# the store's headers, Qt), so a few files compiled as one take a good part less time. CMake's own
# unity build names the files by their absolute paths, which would keep ccache from sharing a
# batch between clones; these batches name them relative to the batch, which lies in the build
# folder inside the checkout. Names at file scope, anonymous namespaces included, must therefore
# differ between the files of one test program.
option(MERKBOX_BATCH_TESTS "Compile the test files a few at a time" ON)
set(MERKBOX_TEST_BATCH_SIZE 4 CACHE STRING "Test files per batch")

# merkbox_batched_sources(OUT NAME SOURCES...): OUT is SOURCES in batches named after NAME.
function(merkbox_batched_sources out name)
    if(NOT MERKBOX_BATCH_TESTS)
        set(${out} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    set(result)
    set(content)
    set(count 0)
    list(LENGTH ARGN left)
    foreach(source IN LISTS ARGN)
        get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${absolute})
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR left "${left} - 1")
        if(count EQUAL MERKBOX_TEST_BATCH_SIZE OR left EQUAL 0)
            list(LENGTH result index)
            set(batch ${CMAKE_CURRENT_BINARY_DIR}/${name}_batch_${index}.cpp)
            file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
            list(APPEND result ${batch})
            set(content)
            set(count 0)
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
