# Packages of an installation: after a build,
#   (cd build && cpack -G DEB)      (or -G TGZ)
# makes runemap_<version>_<arch>.deb with the programs in /usr/bin, the map
# files in /usr/share/runemap, the compressed manual pages in
# /usr/share/man/man1, and the copyright file, the changelog and the lintian
# overrides where Debian expects them. .ci/steps/package.sh runs lintian on
# it. Every installation gets the same files.
runemap_gzip(changelog ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DOCDIR}
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
install(FILES ${changelog_FILES} ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME runemap)

set(CPACK_PACKAGE_NAME runemap)
set(CPACK_PACKAGE_VENDOR "runemap")
set(CPACK_PACKAGE_CONTACT "runemap maintainers <maintainers@runemap.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert UTF-8 and UTF-7 text to code pages, ASCII or HTML through map files")
# The shared library's shlibs control file, so that other packages can
# depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# ldconfig runs by its trigger when the library is installed or removed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "runemap decodes UTF-8 or UTF-7 and writes every character through\n"
  "mapping tables: as a byte, a replacement text, a number in a\n"
  "printf-style template, a space or nothing. Ready map files write code\n"
  "pages 437, 850 and 1252, ISO 8859-15, KOI8-R, plain ASCII and HTML.\n"
  "runeform prints the UTF-7 and UTF-8 forms of character numbers.\n"
  "librunemap does the same inside programs (C API, pkg-config and CMake\n"
  "package files, and a Python module).")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(RUNEMAP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RUNEMAP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# The Python module (python/) is installed for Debian's python3.
if(RUNEMAP_PYTHON_PACKAGED)
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", python3")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
  endif()
endif()

# cpack --config CPackSourceConfig.cmake: the sources without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "__pycache__")

include(CPack)
