# The Debian package, made by CPack from the install rules: scripts/package.sh
# builds it in Release, `cpack -G DEB` makes it from any configured build
# folder. Packages are placed under /usr whatever the build's prefix.
# Installing (and so packaging) takes the files a build made; it does not
# build every target (tests, benchmarks) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vexlo developers")
set(CPACK_PACKAGE_CONTACT "The Vexlo developers <developers@vexlo.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vexlo.org/)
# The synopsis; the description below is the extended part.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "twelve-week body-transformation planner")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vexlo plans and records a twelve-week body-transformation programme for up
to five people sharing one computer: weight workouts and aerobics, six meals
and six supplements a day with meal alarms from the notification area, body
measurements with progress photos, vital signs and sleep, printable reports
and charts, and programme cycles archived and viewed later.
.
Everything is kept in the user's own data folder. A stand-in for the
software of a handheld companion is included.")
# Libraries the binaries link to are found by dpkg-shlibdeps. Only what the
# program loads at run time by name is listed: the SQLite driver that the
# ODBC driver manager loads for the database, and the libraries the program
# loads when it first needs them rather than at its start
# (src/platform/LoadedLibrary.h), with the versions their shlibs files give:
# PulseAudio's simple interface for the alarms' sound, the indicator
# library for the tray icon and libpq for the saves of other desks on a
# shared server (whose ODBC driver is suggested).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VEXLO_INSTALL_PRIVATE})
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsqliteodbc, odbcinst, libpulse0 (>= 16.1+dfsg1), libayatana-appindicator3-1 (>= 0.5.92), libpq5 (>= 15)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
