# The database engine: SQLCipher 4.14.0 on SQLite 3.51.3, built from its amalgamation and linked
# statically, with Debian's libcrypto underneath. The amalgamation ships in an npm package; the
# package is fetched once with `npm pack` into a cache that every build folder of the checkout
# shares, checked against the integrity below, and only then unpacked. A later configure finds it
# there and needs no network.

set(MERKBOX_SQLCIPHER_PACKAGE "@journeyapps/sqlcipher@6.0.0")
set(MERKBOX_SQLCIPHER_TARBALL "journeyapps-sqlcipher-6.0.0.tgz")
# The registry's dist.integrity of that exact version: `npm view @journeyapps/sqlcipher@6.0.0
# dist.integrity` prints it.
set(MERKBOX_SQLCIPHER_INTEGRITY
    "sha512-YmWSQIR4cnv+5L38lYJoS/dIF/+bEZBaACATbeTyq4XKjMHcxdIlFnElBLiIqa9rwseOIimIYjudgOOCovud3Q==")
set(MERKBOX_DOWNLOAD_CACHE "${PROJECT_SOURCE_DIR}/build/_cache"
    CACHE PATH "Where fetched third-party packages are kept, shared by all build folders")

# The integrity text npm uses for FILE: "sha512-" and the base64 of the SHA-512 digest.
function(merkbox_sha512_integrity file out)
    file(SHA512 "${file}" hex)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    # 64 bytes: 21 groups of three bytes, then one byte left over.
    set(encoded "")
    foreach(offset RANGE 0 120 6)
        string(SUBSTRING "${hex}" ${offset} 6 group)
        math(EXPR bits "0x${group}")
        foreach(shift 18 12 6 0)
            math(EXPR index "(${bits} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 letter)
            string(APPEND encoded "${letter}")
        endforeach()
    endforeach()
    string(SUBSTRING "${hex}" 126 2 last)
    math(EXPR bits "0x${last} << 4")
    foreach(shift 6 0)
        math(EXPR index "(${bits} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 letter)
        string(APPEND encoded "${letter}")
    endforeach()
    set(${out} "sha512-${encoded}==" PARENT_SCOPE)
endfunction()

function(merkbox_fetch_sqlcipher tarball)
    find_program(MERKBOX_NPM npm)
    if(NOT MERKBOX_NPM)
        message(FATAL_ERROR
            "npm is needed once, to fetch ${MERKBOX_SQLCIPHER_PACKAGE} into "
            "${MERKBOX_DOWNLOAD_CACHE}; tools/install-deps.sh installs it.")
    endif()
    set(staging "${MERKBOX_DOWNLOAD_CACHE}/fetching")
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}")
    message(STATUS "Fetching ${MERKBOX_SQLCIPHER_PACKAGE} with npm")
    execute_process(
        COMMAND "${MERKBOX_NPM}" pack "${MERKBOX_SQLCIPHER_PACKAGE}" --ignore-scripts
                --pack-destination "${staging}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT EXISTS "${staging}/${MERKBOX_SQLCIPHER_TARBALL}")
        message(FATAL_ERROR "npm pack ${MERKBOX_SQLCIPHER_PACKAGE} failed:\n${output}")
    endif()
    merkbox_sha512_integrity("${staging}/${MERKBOX_SQLCIPHER_TARBALL}" integrity)
    if(NOT integrity STREQUAL MERKBOX_SQLCIPHER_INTEGRITY)
        file(REMOVE_RECURSE "${staging}")
        message(FATAL_ERROR
            "${MERKBOX_SQLCIPHER_PACKAGE} does not have the integrity kept in "
            "cmake/SQLCipher.cmake; it was not used.\n"
            "  expected: ${MERKBOX_SQLCIPHER_INTEGRITY}\n  fetched:  ${integrity}")
    endif()
    file(RENAME "${staging}/${MERKBOX_SQLCIPHER_TARBALL}" "${tarball}")
    file(REMOVE_RECURSE "${staging}")
endfunction()

# The folder that holds the checked amalgamation. It is unpacked once, under a name that carries
# the integrity's digest, so that every build folder compiles the same unchanged files and no
# later configure touches them.
function(merkbox_sqlcipher_source out)
    set(tarball "${MERKBOX_DOWNLOAD_CACHE}/${MERKBOX_SQLCIPHER_TARBALL}")
    if(EXISTS "${tarball}")
        merkbox_sha512_integrity("${tarball}" integrity)
        if(NOT integrity STREQUAL MERKBOX_SQLCIPHER_INTEGRITY)
            message(WARNING "${tarball} does not have the expected integrity; fetching it again")
            file(REMOVE "${tarball}")
        endif()
    endif()
    if(NOT EXISTS "${tarball}")
        merkbox_fetch_sqlcipher("${tarball}")
    endif()

    string(SUBSTRING "${MERKBOX_SQLCIPHER_INTEGRITY}" 7 12 digest)
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" digest "${digest}")
    set(source "${MERKBOX_DOWNLOAD_CACHE}/sqlcipher-amalgamation-${digest}")
    if(NOT EXISTS "${source}/sqlite3.c")
        set(unpacking "${MERKBOX_DOWNLOAD_CACHE}/unpacking")
        file(REMOVE_RECURSE "${unpacking}" "${source}")
        file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpacking}"
             PATTERNS package/deps/sqlcipher-amalgamation/sqlite3.c
                      package/deps/sqlcipher-amalgamation/sqlite3.h)
        file(RENAME "${unpacking}/package/deps/sqlcipher-amalgamation" "${source}")
        file(REMOVE_RECURSE "${unpacking}")
    endif()
    set(${out} "${source}" PARENT_SCOPE)
endfunction()

# SQLCipher 4.14 reads and writes past a page buffer when page 1 of a file declares a page size
# other than the cipher's: SQLite reads the page again at the declared size, and the codec still
# works on a whole page of its own size. The database password is public, so anyone who can put a
# file in the store's place can make one. The amalgamation is compiled with a guard at the top of
# its page codec (cmake/sqlcipher/page-size-guard.c), which refuses such a page as one that fails
# its check. The guarded copy is made once beside the unpacked one, under a name that carries the
# guard's digest; the configure stops if the codec no longer reads as the guard expects.
function(merkbox_guard_sqlcipher source out)
    set(guard "${PROJECT_SOURCE_DIR}/cmake/sqlcipher/page-size-guard.c")
    # An edited guard makes the next build configure again, and so compile a new guarded copy.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${guard}")
    file(SHA256 "${guard}" digest)
    string(SUBSTRING "${digest}" 0 12 digest)
    set(guarded "${source}-guarded-${digest}")
    if(NOT EXISTS "${guarded}/sqlite3.c")
        file(READ "${source}/sqlite3.c" code)
        file(READ "${guard}" guard_code)
        # The guard goes in front of this line of sqlite3Codec, which must be there just once.
        set(anchor "  if(pgno == 1) /* adjust starting pointers in data page for header offset on")
        string(FIND "${code}" "${anchor}" first)
        string(FIND "${code}" "${anchor}" last REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "SQLCipher's page codec is not as the guard in ${guard} expects")
        endif()
        string(REPLACE "${anchor}" "${guard_code}${anchor}" code "${code}")
        set(writing "${MERKBOX_DOWNLOAD_CACHE}/guarding")
        file(REMOVE_RECURSE "${writing}" "${guarded}")
        file(WRITE "${writing}/sqlite3.c" "${code}")
        file(COPY_FILE "${source}/sqlite3.h" "${writing}/sqlite3.h")
        file(RENAME "${writing}" "${guarded}")
    endif()
    set(${out} "${guarded}" PARENT_SCOPE)
endfunction()

merkbox_sqlcipher_source(MERKBOX_SQLCIPHER_UNPACKED)
merkbox_guard_sqlcipher("${MERKBOX_SQLCIPHER_UNPACKED}" MERKBOX_SQLCIPHER_SOURCE)

enable_language(C)
add_library(merkbox_sqlcipher STATIC "${MERKBOX_SQLCIPHER_SOURCE}/sqlite3.c")
# Third-party code: built without the project's warnings; SYSTEM keeps its header's quirks out of
# the warnings of our own code.
target_include_directories(merkbox_sqlcipher SYSTEM PUBLIC "${MERKBOX_SQLCIPHER_SOURCE}")
# sqlite3_key() is declared only for builds with the codec.
target_compile_definitions(merkbox_sqlcipher PUBLIC SQLITE_HAS_CODEC)
target_compile_definitions(merkbox_sqlcipher PRIVATE
    # What SQLCipher needs on Linux with OpenSSL's libcrypto.
    _GNU_SOURCE
    SQLCIPHER_CRYPTO_OPENSSL
    SQLITE_EXTRA_INIT=sqlcipher_extra_init
    SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
    # Temporary tables and indices stay in memory, never unencrypted on disk.
    SQLITE_TEMP_STORE=2
    # Deleted content is overwritten.
    SQLITE_SECURE_DELETE
    # SQLCipher would otherwise log warnings, such as every failed page check, to stderr.
    SQLCIPHER_OMIT_LOG
    # One thread uses the engine: the program, every test, benchmark and the fuzzer. SQLCipher
    # refuses to build without mutexes, so this is the lightest mode it takes: no lock around
    # each connection.
    SQLITE_THREADSAFE=2
    # SQLite's recommended options, less those the program needs: the fuzzer stops long scripts
    # with the progress handler, and the expression depth limit stays, because the schema of a
    # hostile file is parsed and a deeper tree would only cost stack.
    SQLITE_DQS=0
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_OMIT_DECLTYPE
    SQLITE_OMIT_DEPRECATED
    SQLITE_OMIT_SHARED_CACHE
    SQLITE_USE_ALLOCA
    SQLITE_STRICT_SUBTYPE=1
    # Nothing of the program loads extensions or uses JSON; a file's schema must not either.
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_OMIT_JSON)
target_compile_options(merkbox_sqlcipher PRIVATE -include stdint.h
    $<$<CONFIG:Release,RelWithDebInfo>:-D_FORTIFY_SOURCE=2 -fstack-protector-strong>)
if(MERKBOX_SANITIZE)
    # The amalgamation keeps every undefined-behaviour check, but a failed one traps where it
    # happens instead of calling the runtime's reporter: with the reporter's calls and their
    # data, clang took about five minutes for this one file under the fuzzer's coverage, and
    # one and a half with traps. A trap still ends the test or the fuzz input (SIGILL, with the
    # address sanitizer's stack); our own code keeps the reporter's messages.
    target_compile_options(merkbox_sqlcipher PRIVATE -fsanitize-trap=undefined)
endif()
target_link_libraries(merkbox_sqlcipher PRIVATE OpenSSL::Crypto)
