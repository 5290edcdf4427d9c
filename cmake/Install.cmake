# `cmake --install` lays out the program folder as the build has it (the
# program with its plug-ins, skins and help topics, pictures and example
# projects side by side, under lib/vellum), a command in bin, and what a
# desktop needs to open projects with it: a desktop entry, the icon and the
# MIME type of ".vpr" files under share.
include(GNUInstallDirs)

set(VELLUM_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/vellum)
set(_desktop ${PROJECT_SOURCE_DIR}/data/desktop)

# The window's icon, beside the program in the build as in the install.
add_custom_command(OUTPUT ${VELLUM_PROGRAM_DIR}/vellum.png
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_desktop}/vellum.png ${VELLUM_PROGRAM_DIR}/
    DEPENDS ${_desktop}/vellum.png
    COMMENT "Copying the program's icon")
add_custom_target(vellum_icon ALL DEPENDS ${VELLUM_PROGRAM_DIR}/vellum.png)

install(TARGETS vellum RUNTIME DESTINATION ${VELLUM_INSTALL_PROGRAM_DIR})
install(TARGETS streamout rmbe3260 mediaout
        LIBRARY DESTINATION ${VELLUM_INSTALL_PROGRAM_DIR}/plugins)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/9 ${PROJECT_SOURCE_DIR}/data/7
        DESTINATION ${VELLUM_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/samps DESTINATION ${VELLUM_INSTALL_PROGRAM_DIR}
        FILES_MATCHING PATTERN "*.vpr" PATTERN "*.wav")
file(GLOB _install_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/pictures/*.jpg)
install(FILES ${_install_pictures} ${_desktop}/vellum.png
        DESTINATION ${VELLUM_INSTALL_PROGRAM_DIR})

# The command: a link to the program, which finds its folder through the link.
install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK \"../${VELLUM_INSTALL_PROGRAM_DIR}/vellum\" \"\${_bin}/vellum\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/vellum\")
")

# The desktop entry names the installed command by its full path (the
# prefix is known only when installing), quoted when it holds a blank.
install(CODE "
    set(_exec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vellum\")
    if(_exec MATCHES \"[ \\t\\\"]\")
        string(REPLACE \"\\\"\" \"\\\\\\\"\" _exec \"\${_exec}\")
        set(_exec \"\\\"\${_exec}\\\"\")
    endif()
    set(VELLUM_DESKTOP_EXEC \"\${_exec}\")
    configure_file(\"${_desktop}/vellum.desktop.in\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/vellum.desktop\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/vellum.desktop\")
")
install(FILES ${_desktop}/vellum.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_desktop}/vellum.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${_desktop}/vellum.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
        RENAME application-x-vellum-project.svg)
install(FILES ${_desktop}/vellum.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
