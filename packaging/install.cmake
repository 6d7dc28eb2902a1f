# cmake --install and make package: the game installed as Debian installs its games.
include(GNUInstallDirs)

# The changelog's latest entry is the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog DUKALO_CHANGELOG_TOP LIMIT_COUNT 1)
string(REPLACE "." "\\." DUKALO_VERSION_PATTERN "${PROJECT_VERSION}")
if(NOT DUKALO_CHANGELOG_TOP MATCHES "^dukalo \\(${DUKALO_VERSION_PATTERN}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}")
endif()

# The manual and the changelog go compressed, without a name or a time in the gzip header.
find_program(GZIP gzip REQUIRED)
set(DUKALO_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
set(DUKALO_COMPRESSED_DOCS)
foreach(source doc/dukalo.6 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${DUKALO_DOC_BUILD}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DUKALO_DOC_BUILD}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${DUKALO_DOC_BUILD}/${name}
    COMMAND ${GZIP} -9nf ${DUKALO_DOC_BUILD}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND DUKALO_COMPRESSED_DOCS ${DUKALO_DOC_BUILD}/${name}.gz)
endforeach()
add_custom_target(documents ALL DEPENDS ${DUKALO_COMPRESSED_DOCS})

install(TARGETS dukalo RUNTIME DESTINATION games)
# With --strip (and in the package) also the sections Debian's dh_strip removes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/dukalo\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
")
install(FILES ${DUKALO_DOC_BUILD}/dukalo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md packaging/copyright ${DUKALO_DOC_BUILD}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/dukalo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry's icon: the page's (web/icon.py), drawn at the sizes of the icon theme.
find_program(DUKALO_ICON_PYTHON python3 REQUIRED)
set(DUKALO_ICON_SIZES 48 64 128 256)
set(DUKALO_ICONS)
foreach(size ${DUKALO_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/dukalo.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${DUKALO_ICON_PYTHON} ${CMAKE_SOURCE_DIR}/web/icon.py ${size} ${icon}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/icon.py
    VERBATIM)
  list(APPEND DUKALO_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${DUKALO_ICONS})
add_dependencies(documents icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dukalo)
set(CPACK_PACKAGE_CONTACT "Dukalo i Ventir maintainers <dukalo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number game against the computer for the text terminal")
# Read here: CPack would escape the apostrophes of a description file as XML.
file(READ ${CMAKE_CURRENT_LIST_DIR}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
