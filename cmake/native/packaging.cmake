# The Debian package of the hack, lumiflare_<version>_<arch>.deb, laid out as Debian's own hack packages are: the
# hack in XScreenSaver's directory of hacks, its settings file beside theirs, the manual page compressed in section
# 6 with theirs, the desktop entry through which MATE's screen saver lists it, the command that adds it to a user's
# XScreenSaver list with its manual page in section 1, and the copyright file and changelog. `cmake --install`
# puts the same files under the prefix (--prefix /usr for the package's layout); scripts/package runs CPack.
set(LUMIFLARE_HACK_SETTINGS ${CMAKE_SOURCE_DIR}/resources/linux/lumiflare.xml)
set(LUMIFLARE_MAN_PAGE ${CMAKE_SOURCE_DIR}/resources/linux/lumiflare.6)
set(LUMIFLARE_LISTING_MAN_PAGE ${CMAKE_SOURCE_DIR}/resources/linux/lumiflare-xscreensaver.1)
set(LUMIFLARE_DESKTOP_ENTRY ${CMAKE_SOURCE_DIR}/resources/linux/lumiflare.desktop)
set(LUMIFLARE_WINDOW_ENTRY ${CMAKE_SOURCE_DIR}/resources/linux/lumiflare-window.desktop)
if(TARGET lumiflare AND NOT (EXISTS ${LUMIFLARE_HACK_SETTINGS} AND EXISTS ${LUMIFLARE_MAN_PAGE}))
  message(WARNING "packaging: no Debian package: resources/linux/ lacks lumiflare.xml or lumiflare.6")
elseif(TARGET lumiflare)
  include(GNUInstallDirs)
  include(${CMAKE_SOURCE_DIR}/cmake/packaging-common.cmake)

  set(LUMIFLARE_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  set(LUMIFLARE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${LUMIFLARE_PACKAGE_NAME})
  set(LUMIFLARE_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)

  # The copyright file in Debian's machine-readable form: the licence text is LICENSE's, indented as a field's
  # continuation lines (an empty line becomes " .").
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
  string(FIND "${license_text}" "Permission is hereby granted" permission_start)
  string(SUBSTRING "${license_text}" ${permission_start} -1 license_body)
  string(STRIP "${license_body}" license_body)
  string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
  string(REPLACE "\n" "\n " LUMIFLARE_LICENSE_BODY " ${license_body}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/copyright.in ${LUMIFLARE_PACKAGE_FILES_DIR}/copyright @ONLY)

  # Manual page and changelog compressed as Debian wants them: maximal compression, no name or time stamp inside.
  set(LUMIFLARE_COMPRESSED_FILES "")
  foreach(source ${LUMIFLARE_MAN_PAGE} ${LUMIFLARE_LISTING_MAN_PAGE} ${LUMIFLARE_CHANGELOG})
    get_filename_component(name ${source} NAME)
    set(compressed ${LUMIFLARE_PACKAGE_FILES_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${LUMIFLARE_PACKAGE_FILES_DIR}/${name}
                       COMMAND gzip -9nf ${LUMIFLARE_PACKAGE_FILES_DIR}/${name}
                       DEPENDS ${source} VERBATIM)
    list(APPEND LUMIFLARE_COMPRESSED_FILES ${compressed})
  endforeach()
  # The application icon, the saver's firework at hicolor's 256 x 256 (tools/make_artwork.py).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(LUMIFLARE_APP_ICON ${LUMIFLARE_PACKAGE_FILES_DIR}/lumiflare.png)
  add_custom_command(OUTPUT ${LUMIFLARE_APP_ICON}
                     COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_artwork.py --icon 256
                             ${LUMIFLARE_APP_ICON}
                     DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_artwork.py COMMENT "The application icon" VERBATIM)
  add_custom_target(lumiflare_package_files ALL DEPENDS ${LUMIFLARE_COMPRESSED_FILES} ${LUMIFLARE_APP_ICON})
  # scripts/package builds the hack and the package's files; the command is one of them.
  add_dependencies(lumiflare_package_files lumiflare-xscreensaver)

  # libepoxy reaches GLX and OpenGL by loading libGL at run time, so no symbol of the hack binds to libGL and the
  # linker's --as-needed would drop it: dpkg-shlibdeps would then not see the one library without which the hack
  # cannot draw. Recorded as needed, it is a dependency like the others.
  target_link_options(lumiflare PRIVATE LINKER:--no-as-needed)

  install(TARGETS lumiflare RUNTIME DESTINATION ${LUMIFLARE_HACK_DIR} COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  install(FILES ${LUMIFLARE_HACK_SETTINGS} DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
          COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  install(FILES ${LUMIFLARE_PACKAGE_FILES_DIR}/lumiflare.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
          COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  # Installs the desktop entry `template` as lumiflare.desktop in `destination`, its @LUMIFLARE_PROGRAM_PATH@
  # replaced by the program `program` (a path below the prefix) where this install puts it: the prefix is known only
  # when installing (cmake --install --prefix, CPack's /usr), so the entry is written then, into `written`.
  function(lumiflare_install_desktop_entry template program written destination)
    install(CODE "
      file(READ \"${template}\" entry)
      string(REPLACE \"@LUMIFLARE_PROGRAM_PATH@\" \"\${CMAKE_INSTALL_PREFIX}/${program}\" entry \"\${entry}\")
      file(WRITE \"${written}/lumiflare.desktop\" \"\${entry}\")"
      COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
    install(FILES ${written}/lumiflare.desktop DESTINATION ${destination} COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  endfunction()
  # The savers that read desktop entries (MATE's) list those in applications/screensavers, as XScreenSaver's own
  # packages and rss-glx install theirs. The entry names the hack where this install puts it.
  lumiflare_install_desktop_entry(${LUMIFLARE_DESKTOP_ENTRY} ${LUMIFLARE_HACK_DIR}/lumiflare
                                 ${LUMIFLARE_PACKAGE_FILES_DIR} ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
  # `lumiflare` on the PATH, for a shell, swayidle and the window's desktop entry: a relative link to the hack, so
  # that XScreenSaver's folder keeps the one program.
  file(RELATIVE_PATH LUMIFLARE_HACK_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${LUMIFLARE_HACK_DIR}/lumiflare)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${LUMIFLARE_HACK_FROM_BIN}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumiflare\"
         SYMBOLIC)"
    COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  # The window's desktop entry (the menus' "Lumiflare"), named after the Wayland app id (and naming the X11 class), so
  # that a desktop shows the window with its icon.
  lumiflare_install_desktop_entry(${LUMIFLARE_WINDOW_ENTRY} ${CMAKE_INSTALL_BINDIR}/lumiflare
                                 ${LUMIFLARE_PACKAGE_FILES_DIR}/window ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${LUMIFLARE_APP_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
          COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  install(TARGETS lumiflare-xscreensaver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  install(FILES ${LUMIFLARE_PACKAGE_FILES_DIR}/lumiflare-xscreensaver.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
  install(FILES ${LUMIFLARE_PACKAGE_FILES_DIR}/copyright ${LUMIFLARE_PACKAGE_FILES_DIR}/changelog.gz
          DESTINATION ${LUMIFLARE_DOC_DIR} COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})

  set(CPACK_GENERATOR DEB)
  # The version has no Debian revision: a native package, whose changelog is changelog.gz.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME ${LUMIFLARE_PACKAGE_NAME})
  set(LUMIFLARE_PACKAGE_MAINTAINER "The Lumiflare developers <developers@lumiflare.example.org>"
      CACHE STRING "The Maintainer field of the Debian package")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LUMIFLARE_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the hack links decide the dependencies: dpkg-shlibdeps reads them from the binary.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A hack needs a screen saver to run it: XScreenSaver, whose layout the package follows, or MATE's.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver")
  # The synopsis is the summary; this is the long description under it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumiflare draws a real-time 3D fireworks show: eight rockets rise from a line
far ahead of the camera, burst into nine patterns of glowing sparks, fade and
relaunch, over an animated water surface that shows the pool floor through its
waves and reflects the sky and the sparks.

It is a hack for XScreenSaver, drawn with OpenGL (Mesa's software renderer
will do). MATE's screen saver lists it by itself; for XScreenSaver, each user
runs lumiflare-xscreensaver once to add it to the list in ~/.xscreensaver.")
  include(CPack)
endif()
