# ThreadSanitizer build (SSHDESK_TSAN): every target compiled and linked with -fsanitize=thread, so
# a data race between the client's SSH workers and the UI thread, or between the server's
# threads, stops the test that ran into it. It cannot share a build with AddressSanitizer (the two
# runtimes own the same shadow memory), so it gets a build folder of its own; scripts/test.sh
# builds and runs there only the tests whose code runs on several threads.
#
# The toolkit and the system libraries are not built with ThreadSanitizer: what they synchronise
# inside themselves is invisible to it. tests/tsan.supp lists those library frames, each with its
# reason; our own code is never in it.
option(SSHDESK_TSAN "Build everything with ThreadSanitizer (not together with SSHDESK_SANITIZE)" OFF)

if(SSHDESK_TSAN)
    if(SSHDESK_SANITIZE)
        message(FATAL_ERROR "SSHDESK_TSAN and SSHDESK_SANITIZE exclude each other: use two build folders")
    endif()
    if(SSHDESK_FUZZ)
        message(FATAL_ERROR "SSHDESK_FUZZ brings its own sanitizers: leave SSHDESK_TSAN off")
    endif()
    set(sshdesk_tsan_flags -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${sshdesk_tsan_flags})
    add_link_options(${sshdesk_tsan_flags})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC warns (an error with SSHDESK_WERROR) that ThreadSanitizer does not model
        # std::atomic_thread_fence, which Boost.Asio puts around its handlers; the locks and
        # atomics that order them are seen.
        add_compile_options(-Wno-tsan)
    endif()
endif()
