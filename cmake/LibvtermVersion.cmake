# The terminal's work-arounds follow libvterm 0.1.4 exactly: the bytes that crash or hang its
# parser (platform/terminal/LibvtermGuard, SequenceRewriter) and the parser state, character
# sets and wrapping it keeps (SequenceTracker, PlainLineScanner, which let the flood shortcut
# skip libvterm). Another release parses differently, so each of those rules must be checked
# against it before it is trusted; building against it silently would break the terminal at
# run time instead.
set(SSHDESK_LIBVTERM_CHECKED_VERSION 0.1.4)
if(NOT VTERM_VERSION VERSION_EQUAL SSHDESK_LIBVTERM_CHECKED_VERSION)
    message(FATAL_ERROR
        "libvterm ${VTERM_VERSION} found, but the terminal's work-arounds in app/platform/terminal "
        "(LibvtermGuard, SequenceRewriter, SequenceTracker, PlainLineScanner) were written against "
        "libvterm ${SSHDESK_LIBVTERM_CHECKED_VERSION}. Check each of them against this release "
        "(tests/terminal and fuzz_terminal_flood), then update SSHDESK_LIBVTERM_CHECKED_VERSION in "
        "cmake/LibvtermVersion.cmake.")
endif()
message(STATUS "libvterm ${VTERM_VERSION}: the version the terminal's work-arounds were written against")
