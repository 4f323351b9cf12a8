# CPack's settings for the RPM (cpack --config this), which cmake/scripts/package.sh
# runs on the tree it has laid out as RPM systems have it. What differs from
# one package to the next it passes with -D: CPACK_PACKAGE_VERSION,
# CPACK_RPM_PACKAGE_ARCHITECTURE, CPACK_PACKAGE_FILE_NAME (the name rpmbuild
# gives it, less .rpm), CPACK_INSTALLED_DIRECTORIES (the tree, then "/"),
# CPACK_PACKAGE_DIRECTORY (CPack's scratch folder and where the RPM is left),
# CPACK_PACKAGE_DESCRIPTION, SIZEMOD_MAINTAINER and SIZEMOD_LICENSE (the
# License tag). The header is ours,
# sizemod-rpm.in: CPack's own would add a Vendor tag and own /usr/share/man,
# its ja/man1 and /usr/share/licenses, and drop the %doc and %license marks.
set(CPACK_GENERATOR RPM)
set(CPACK_PACKAGE_NAME sizemod)
# Only the files of the tree: no install of a CMake project.
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_USER_BINARY_SPECFILE ${CMAKE_CURRENT_LIST_DIR}/sizemod-rpm.in)
