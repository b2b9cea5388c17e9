# make deb: the Debian package of vok and evmsim, built by CPack from what the install
# rules put in place, for the prefix the build was configured with (make deb uses /usr).
# Its version is the project's, as vok --version and evmsim --version print it;
# packaging/changelog must open with an entry for that version (make deb stops
# otherwise).

set(VOK_PACKAGE_MAINTAINER
    "vok maintainers <maintainers@users.noreply.c-seed-56e4ec04.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vok)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VOK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "terminal and symbolic front-end for a 68HC05 evaluation module")
set(CPACK_PACKAGE_DESCRIPTION
    "vok is the PC-side terminal and command front-end for a Motorola 68HC05
evaluation module (EVM) on a serial line: a plain terminal on the monitor's
line, and a command mode that writes addresses as symbols from the
assembler's symbol file, downloads S-records, keeps symbolic breakpoints and
runs batch files of commands and expectations for CI jobs.
.
evmsim, a simulated EVM on a pseudo-terminal or a TCP port, lets vok be tried
and tested without the board.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs were linked with, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What the Debian policy asks of the staged files beyond the install rules.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/debian_staging.cmake")
set(CPACK_VOK_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(CPACK_VOK_DOC_DIR "${VOK_DOC_DESTINATION}")
set(CPACK_VOK_STRIP "${CMAKE_STRIP}")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}")
include(CPack)
