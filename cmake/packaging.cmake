# Installing, and the Debian package (cpack -G DEB, or scripts/package.sh).

# The package holds both programs, so it needs the window program.
if(NOT FLYBY_GUI)
    return()
endif()

# Who and where: one place for what the desktop entry, metainfo, manual pages, copyright file
# and the package's control data say. The version is the project's.
set(FLYBY_APP_ID "org.example.flyby" CACHE STRING "Reverse-domain id of the desktop entry and metainfo")
set(FLYBY_HOMEPAGE "https://flyby.example.org" CACHE STRING "Home page; the metainfo's screenshot lies below it")
set(FLYBY_MAINTAINER "Seed cdb5ed26 maintainers <maintainers@users.noreply.c-seed-cdb5ed26.example>"
    CACHE STRING "Package maintainer, Name <address>")
set(FLYBY_DEVELOPER "The flyby developers")
set(FLYBY_COPYRIGHT_YEARS "2026")
set(FLYBY_RELEASE_DATE "2026-12-15")
set(FLYBY_RELEASE_DATE_RFC2822 "Tue, 15 Dec 2026 12:00:00 +0000")
set(FLYBY_SCREENSHOT_URL "${FLYBY_HOMEPAGE}/screenshots/flyby.png")
# No licence has been chosen yet: the files say so instead of claiming one.
set(FLYBY_LICENSE_NAME "LicenseRef-flyby-undecided" CACHE STRING "Licence short name in the copyright file")
set(FLYBY_SPDX_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the metainfo's project_license")
set(FLYBY_LICENSE_TEXT " The project has not chosen a licence yet. Until it does, all rights are\n reserved by the copyright holders.")

include(GNUInstallDirs)
set(PKG "${CMAKE_BINARY_DIR}/packaging")
configure_file(packaging/flyby.desktop.in "${PKG}/${FLYBY_APP_ID}.desktop" @ONLY)
configure_file(packaging/flyby.metainfo.xml.in "${PKG}/${FLYBY_APP_ID}.metainfo.xml" @ONLY)
configure_file(packaging/flyby.1.in "${PKG}/flyby.1" @ONLY)
configure_file(packaging/flyby-headless.1.in "${PKG}/flyby-headless.1" @ONLY)
configure_file(packaging/copyright.in "${PKG}/copyright" @ONLY)
configure_file(packaging/changelog.in "${PKG}/changelog" @ONLY)

# The screenshot is the runner's last frame of a mass-20 flight; the icons are cut from it.
add_custom_command(OUTPUT "${PKG}/screenshot.png"
    COMMAND flyby-headless --keys "20\\rn\\rx" --speed 20 --timeout 120
        --frame "${PKG}/screenshot.png"
    DEPENDS flyby-headless VERBATIM)
set(FLYBY_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PACKAGE_DATA "${PKG}/screenshot.png")
foreach(size ${FLYBY_ICON_SIZES})
    set(icon "${PKG}/icons/${size}x${size}/${FLYBY_APP_ID}.png")
    # Centred on the star, 256 pixels across: the star and the bend of the trail.
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PKG}/icons/${size}x${size}"
        COMMAND make-icon "${PKG}/screenshot.png" "${icon}" ${size} 320 250 256
        DEPENDS make-icon "${PKG}/screenshot.png" VERBATIM)
    list(APPEND PACKAGE_DATA "${icon}")
    install(FILES "${icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(page flyby.1 flyby-headless.1 changelog)
    # Without name and time stamp, so equal builds give equal packages.
    add_custom_command(OUTPUT "${PKG}/${page}.gz"
        COMMAND gzip -9nkf "${PKG}/${page}"
        DEPENDS "${PKG}/${page}" VERBATIM)
    list(APPEND PACKAGE_DATA "${PKG}/${page}.gz")
endforeach()
add_custom_target(package-data ALL DEPENDS ${PACKAGE_DATA})

# Installing (and so cpack) takes the programs as built, instead of building every target first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS flyby flyby-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PKG}/${FLYBY_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${PKG}/${FLYBY_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${PKG}/flyby.1.gz" "${PKG}/flyby-headless.1.gz"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${PKG}/copyright" "${PKG}/changelog.gz"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/flyby)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flyby)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${FLYBY_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${FLYBY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "celestial body flying past a star: a gravity demonstration")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Flyby shows an emulated classic PC screen on which a body comes in from the
left, bends round a fixed star of the mass you choose (1 to 30) and leaves
again, drawn step by step with its trail. The program speaks German.
.
The package also holds flyby-headless, which runs the same demonstration
without a window, for scripted runs, still pictures and animated GIF
recordings of a flight.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FLYBY_HOMEPAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
set(FLYBY_DEB "${CPACK_PACKAGE_DIRECTORY}/flyby_${PROJECT_VERSION}_amd64.deb")

# The package is made by a test of its own, which the checks and the installed-program test
# then use.
if(FLYBY_TESTS)
    add_test(NAME package_deb COMMAND ${CMAKE_CPACK_COMMAND} -G DEB
        --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    add_test(NAME package_lint COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/test_package_lint.sh
        "${FLYBY_DEB}" "${PKG}/${FLYBY_APP_ID}.desktop" "${PKG}/${FLYBY_APP_ID}.metainfo.xml")
    add_test(NAME package_installed
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/test_package_installed.sh
        "${FLYBY_DEB}" $<TARGET_FILE:flyby-headless>
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(package_deb PROPERTIES FIXTURES_SETUP flyby_deb LABELS package
        TIMEOUT 300)
    set_tests_properties(package_lint package_installed PROPERTIES FIXTURES_REQUIRED flyby_deb
        LABELS package TIMEOUT 300)
endif()
