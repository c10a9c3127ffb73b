# Fuzz targets (libFuzzer). With SSHDESK_FUZZ and clang, everything compiled in this build folder
# carries the fuzzer's coverage hooks with AddressSanitizer and UndefinedBehaviorSanitizer, and
# fuzz/ adds one executable per target plus a short ctest run of each over its seed corpus
# (label "fuzz"). Only the libraries a target links get built for it.
option(SSHDESK_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(SSHDESK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "SSHDESK_FUZZ needs clang (configure with CXX=clang++)")
    endif()
    if(SSHDESK_SANITIZE)
        message(FATAL_ERROR "SSHDESK_FUZZ brings its own sanitizers: leave SSHDESK_SANITIZE off")
    endif()
    # Undefined behaviour stops the run like a crash, so libFuzzer keeps the input that caused it.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    enable_testing()
    add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
