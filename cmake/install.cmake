# What "make install" puts where (below the prefix), and the Debian
# package that "make package" builds from the same rules.
include(GNUInstallDirs)

install(TARGETS zarvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page, compressed as the distributions install theirs; gzip -n
# leaves out the name and time, so every build makes the same bytes.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
  message(FATAL_ERROR "gzip is needed for the man page (Debian package gzip)")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zarvex.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/zarvex.1 ${CMAKE_BINARY_DIR}/zarvex.1
  COMMAND ${GZIP_PROGRAM} -9 -n -f ${CMAKE_BINARY_DIR}/zarvex.1
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/zarvex.1 VERBATIM)
add_custom_target(man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/zarvex.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/zarvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# share/doc/zarvex holds the README and what it links to, laid out as in
# the sources so that its links work there: LICENSE, docs/, the editors'
# README, and examples/ as a link to the installed examples.
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's changelog in Debian's form (packaging/changelog), as
# changelog.gz beside them.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog
  COMMAND ${GZIP_PROGRAM} -9 -n -f ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(FILES editors/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/editors)
file(RELATIVE_PATH ZARVEX_EXAMPLES_LINK /${CMAKE_INSTALL_DOCDIR} /${CMAKE_INSTALL_DATADIR}/zarvex/examples)
file(CREATE_LINK ${ZARVEX_EXAMPLES_LINK} ${CMAKE_BINARY_DIR}/examples_link SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/examples_link DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME examples)

# The Debian copyright file, made from LICENSE.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ZARVEX_LICENSE)
string(STRIP "${ZARVEX_LICENSE}" ZARVEX_LICENSE)
configure_file(packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The example programs with their data, in share/zarvex/examples.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvex/examples)

# The editor files, where the editors look for them (below /usr they are
# found as they are; below another prefix see editors/README.md). Vim's
# files form a package (pack/zarvex/start/zarvex), which every Vim since 8
# loads from each folder of its 'packpath': the system's vimfiles there
# (Debian's, Fedora's and Arch's /usr/share/vim/vimfiles), or ~/.vim.
set(ZARVEX_VIMFILES ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/pack/zarvex/start/zarvex)
foreach(part syntax ftdetect ftplugin)
  install(FILES editors/vim/${part}/zarvex.vim DESTINATION ${ZARVEX_VIMFILES}/${part})
endforeach()
install(FILES editors/emacs/zarvex-mode.el DESTINATION ${CMAKE_INSTALL_DATADIR}/emacs/site-lisp)
install(FILES editors/nano/zarvex.nanorc DESTINATION ${CMAKE_INSTALL_DATADIR}/nano)
install(DIRECTORY editors/vscode/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvex/editors/vscode)

# ---- The Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvex)
set(CPACK_PACKAGE_VENDOR "The Zarvex developers")
set(CPACK_PACKAGE_CONTACT "Zarvex maintainers <maintainers@users.noreply.c-seed-dfd78638.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter for Zarvex, a small stack-based language")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Zarvex is a small stack-based (concatenative) language: a program is a\n"
  "text of words that work on one data stack of integers, floats, strings\n"
  "and nested lists. The package holds the interpreter, its manual and man\n"
  "page, example programs and syntax files for Vim, Emacs, GNU nano and\n"
  "Visual Studio Code.")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
# The library dependencies (libc, readline, and libstdc++ unless it is
# linked in) are read off the binary by dpkg-shlibdeps (package dpkg-dev);
# without it they are named here.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  if(NOT ZARVEX_RUNTIME_LINKED_IN)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6")
  endif()
  if(READLINE_LIBRARY)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libreadline8 | libreadline8t64")
  endif()
endif()
include(CPack)
