# Installs lmv as a desktop program in the GNU layout and packages it as a .deb:
#   cmake --install build --prefix DIR      or      scripts/package.sh
# The simulator has no install rule: it stays a development and demo tool, so
# libmodbus is never a run-time dependency of the package.
include(GNUInstallDirs)

install(TARGETS lmv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET lmv-cli)
  install(TARGETS lmv-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The catalogue looks for these in ../share/lmv/products beside the executable.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/resources/products/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lmv/products
  FILES_MATCHING PATTERN "*.json")

# The rest is the Linux desktop integration and the Debian package.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(LMV_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${LMV_PACKAGING}/com.korvu.lmv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LMV_PACKAGING}/com.korvu.lmv.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LMV_PACKAGING}/icons/lmv.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${LMV_PACKAGING}/icons/lmv.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A sample station as a service: lmv-sample@NAME runs lmv-cli sample with
# /etc/lmv/NAME.conf, as the system user the package's postinst makes.
if(TARGET lmv-cli)
  install(FILES ${LMV_PACKAGING}/lmv-sample@.service DESTINATION lib/systemd/system)
  install(FILES ${LMV_PACKAGING}/lmv-sample.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lmv/examples)
endif()

# Debian installs man pages compressed.
set(LMV_MANPAGES lmv.1)
if(TARGET lmv-cli)
  list(APPEND LMV_MANPAGES lmv-cli.1)
endif()
set(LMV_MANPAGES_GZ)
foreach(page ${LMV_MANPAGES})
  configure_file(${LMV_PACKAGING}/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -f -k ${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page})
  list(APPEND LMV_MANPAGES_GZ ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(lmv-manpage ALL DEPENDS ${LMV_MANPAGES_GZ})
install(FILES ${LMV_MANPAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documents Debian asks of every package: the licences of what it holds,
# and the changelog in Debian's form, made from CHANGELOG.md.
set(LMV_MAINTAINER "Korvu LMV team <lmv@korvu.example>")
set(LMV_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/lmv)
set(LMV_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${LMV_CHANGELOG}.gz
  COMMAND ${LMV_PACKAGING}/debian-changelog.sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_VERSION} ${LMV_MAINTAINER} ${LMV_CHANGELOG}
  COMMAND gzip -9 -n -f ${LMV_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${LMV_PACKAGING}/debian-changelog.sh
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(lmv-changelog ALL DEPENDS ${LMV_CHANGELOG}.gz)
install(FILES ${LMV_PACKAGING}/copyright ${LMV_CHANGELOG}.gz DESTINATION ${LMV_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lmv)
set(CPACK_PACKAGE_VENDOR Korvu)
set(CPACK_PACKAGE_CONTACT ${LMV_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host program for the LMV laser distance sensor (Modbus RTU over RS-485)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads and edits the parameters of an LMV sensor connected through a USB to
RS-485 adapter, plots the measured distance live, records it to CSV and
traces and builds Modbus frames for debugging the bus.
.
Serial adapters belong to the group dialout, and installing this package
changes no group membership of yours. To open them, add yourself once and log
in again:
  sudo usermod -aG dialout $USER
.
lmv-cli sample publishes every sample to an MQTT broker; the service
lmv-sample@NAME runs it with /etc/lmv/NAME.conf as the system user lmv,
which the package makes in the group dialout.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# shlibdeps adds the libraries (libmosquitto1 among them); postinst makes the
# stations' user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${LMV_PACKAGING}/debian/postinst ${LMV_PACKAGING}/debian/prerm ${LMV_PACKAGING}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The interface is Chinese; without a CJK font its texts show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
set(CPACK_STRIP_FILES ON)
include(CPack)
