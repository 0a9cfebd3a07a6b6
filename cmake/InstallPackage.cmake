# The Debian package (tools/package runs CPack's DEB generator on the build):
# the install rules' files under /usr, the shared libraries' packages found by
# dpkg-shlibdeps, and the data the program reads from other packages.
set(QUL_DEBIAN ${PROJECT_SOURCE_DIR}/packaging/debian)
set(QUL_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${QUL_DEB_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${QUL_DEBIAN}/changelog > ${QUL_DEB_CHANGELOG}
  DEPENDS ${QUL_DEBIAN}/changelog
  VERBATIM)
# The manual pages of the two programs, compressed as Debian ships them.
set(QUL_MAN_PAGES)
foreach(page quillane qtool)
  set(out ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1 > ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1
    VERBATIM)
  list(APPEND QUL_MAN_PAGES ${out})
endforeach()
add_custom_target(package_changelog ALL DEPENDS ${QUL_DEB_CHANGELOG} ${QUL_MAN_PAGES})
install(FILES ${QUL_DEBIAN}/copyright ${QUL_DEB_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillane)
install(FILES ${QUL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillane developers")
set(CPACK_PACKAGE_CONTACT "The Quillane developers <packages@quillane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compact, fast-loading word processor")
set(CPACK_PACKAGE_DESCRIPTION "Quillane is a compact, fast-loading, but still powerful and efficient
word processor. It opens and saves RTF, DOC, DOCX, ODT, Windows Write and
plain text documents, keeps encrypted documents and document projects,
checks spelling, hyphenates and prints.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quillane.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The metric-compatible fonts that documents name; the dictionaries of other
# languages and the thesaurus come from the system's packages when present.
# The modules carried inside the program (platform/modules/) are not files
# the library scan sees: the libraries they open are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation, fonts-dejavu-core, shared-mime-info, libqt6multimedia6 (>= 6.2.1), libqt6network6 (>= 6.1.2)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, mythes-en-us, xdg-utils, fonts-noto-cjk, sound-theme-freedesktop")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hunspell-de-de, hunspell-fr, hunspell-es, hunspell-it, cups")
include(CPack)
