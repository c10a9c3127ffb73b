# Two Debian packages from one build: `cpack -G DEB` in the build folder makes
#   sshdesk_<version>-1_<arch>.deb         the desktop client (component `client`)
#   sshdesk-server_<version>-1_<arch>.deb  the backend as a systemd service (component `server`)
# Build them from a folder configured with -DCMAKE_INSTALL_PREFIX=/usr (the paths the unit and
# the maintainer scripts name are taken from the configured prefix) and without the sanitizers.
# SSHDESK_PACKAGE_MAINTAINER (a cache variable) is defined in packaging/CMakeLists.txt.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(STATUS "Packages: configure with -DCMAKE_INSTALL_PREFIX=/usr to build installable .deb files")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sshdesk)
set(CPACK_PACKAGE_VENDOR "SshDesk")
set(CPACK_PACKAGE_CONTACT "${SSHDESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SSHDESK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages are found from the binaries (dpkg-shlibdeps); what they load at run time
# without linking is added by hand below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME sshdesk)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
# The window needs a platform plugin (X11 or Wayland); Qt only recommends them.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "gnome-keyring | kwalletmanager, sshdesk-server")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "desktop SSH client with a shared catalogue of hosts
SshDesk opens terminal tabs and file browsers (SFTP) to saved hosts. The
hosts are kept by a backend service (package sshdesk-server, or the one of
your organisation) behind an account.
.
The backend address comes with the program. To use another one, give the
option --api-url URL, or write API_URL=URL in ~/.config/sshdesk/sshdesk.env
(or in /etc/xdg/sshdesk/sshdesk.env for every user).")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME sshdesk-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "backend service of the SshDesk desktop client
Accounts with e-mail verification, each account's catalogue of SSH hosts
(passwords sealed with the server's key) and account administration, as
JSON over HTTP, with its data in SQLite.
.
The package runs it as the systemd service sshdesk-server under its own
system user, with its data in /var/lib/sshdesk-server and its flags in
/etc/sshdesk-server/sshdesk-server.conf.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${SSHDESK_SERVER_CONTROL_EXTRA})

include(CPack)
