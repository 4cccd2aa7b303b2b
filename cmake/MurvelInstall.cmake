# The installed program and its Debian package. `cmake --install` lays the program out as it runs from bin/:
#
#   bin/murvel                          the launcher
#   lib/murvel/Murvel                   the program, the layer libraries and plug-ins beside it
#   lib/murvel/data/                    app.so, the libraries it loads on first use, assets/
#   share/applications/murvel.desktop   the entry that the desktop notifications name
#   share/icons/hicolor/*/apps/         the program icon, as SVG and in the usual PNG sizes
#   share/metainfo/                     the software centres' description, app.murvel.Murvel.metainfo.xml
#                                       (AppStream names a program by a reversed domain: the system's is murvel.app)
#
# Everything goes into the component "murvel", the only one the package holds: the development server, the
# tests, the gallery and the benchmarks have no install rules.

set(MURVEL_INSTALL_FOLDER "lib/murvel")
set(MURVEL_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")

# The program's parts (murvel_program_part) go where they sit under bin/. Each finds the libraries of its own
# folder and of the program folder through a run path relative to itself, so the installed tree can be moved.
get_property(murvel_parts GLOBAL PROPERTY MURVEL_PROGRAM_PARTS)
foreach(part IN LISTS murvel_parts)
    get_target_property(type ${part} TYPE)
    if(type STREQUAL "EXECUTABLE")
        get_target_property(output_dir ${part} RUNTIME_OUTPUT_DIRECTORY)
    else()
        get_target_property(output_dir ${part} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    if(NOT output_dir)
        set(output_dir "${MURVEL_BIN_DIR}")
    endif()
    file(RELATIVE_PATH folder "${MURVEL_BIN_DIR}" "${output_dir}")
    if(folder MATCHES "^\\.\\.")
        message(FATAL_ERROR "${part} is a part of the program but is built outside ${MURVEL_BIN_DIR}")
    endif()
    set(run_path "$ORIGIN")
    if(folder)
        file(RELATIVE_PATH up "${output_dir}" "${MURVEL_BIN_DIR}")
        list(PREPEND run_path "$ORIGIN/${up}")
    endif()
    set_target_properties(${part} PROPERTIES INSTALL_RPATH "${run_path}")
    install(TARGETS ${part}
            RUNTIME DESTINATION "${MURVEL_INSTALL_FOLDER}/${folder}" COMPONENT murvel
            LIBRARY DESTINATION "${MURVEL_INSTALL_FOLDER}/${folder}" COMPONENT murvel)
endforeach()

# Everything the package holds, built without the tests and tools (scripts/package).
add_custom_target(murvel_program)
add_dependencies(murvel_program ${murvel_parts} app_assets)

# The assets as the repository holds them: the build's copy may keep files that were removed since.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION "${MURVEL_INSTALL_FOLDER}/data/assets" COMPONENT murvel)

install(PROGRAMS "${MURVEL_PACKAGING_DIR}/murvel.sh" DESTINATION bin RENAME murvel COMPONENT murvel)
install(FILES "${MURVEL_PACKAGING_DIR}/murvel.desktop" DESTINATION share/applications COMPONENT murvel)
set(metainfo "${CMAKE_BINARY_DIR}/packaging/app.murvel.Murvel.metainfo.xml")
configure_file("${MURVEL_PACKAGING_DIR}/app.murvel.Murvel.metainfo.xml.in" "${metainfo}" @ONLY)
install(FILES "${metainfo}" DESTINATION share/metainfo COMPONENT murvel)
install(FILES "${MURVEL_PACKAGING_DIR}/murvel.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT murvel)

# The PNG sizes of the icon, for desktops and tray hosts that take no SVG, drawn from the SVG by librsvg.
find_program(MURVEL_RSVG_CONVERT rsvg-convert)
if(MURVEL_RSVG_CONVERT)
    set(icon_files)
    foreach(size 16 22 24 32 48 64 128 256 512)
        set(icon "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/murvel.png")
        add_custom_command(OUTPUT "${icon}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}"
            COMMAND "${MURVEL_RSVG_CONVERT}" --width ${size} --height ${size} --output "${icon}"
                    "${MURVEL_PACKAGING_DIR}/murvel.svg"
            DEPENDS "${MURVEL_PACKAGING_DIR}/murvel.svg" VERBATIM)
        list(APPEND icon_files "${icon}")
        install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps" COMPONENT murvel)
    endforeach()
    add_custom_target(murvel_icons ALL DEPENDS ${icon_files})
    add_dependencies(murvel_program murvel_icons)
else()
    message(STATUS "rsvg-convert not found (librsvg2-bin): the installed icon is the SVG alone")
endif()

# The Debian package, made by `cpack` in the build folder (scripts/package). Its dependencies are what
# dpkg-shlibdeps finds the program's files linked to, and the packages whose files it loads itself at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};murvel;/")
set(CPACK_PACKAGE_NAME murvel)
set(CPACK_PACKAGE_VERSION "${MURVEL_VERSION_TEXT}")
set(CPACK_PACKAGE_CONTACT "Murvel developers <developers@murvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "instant messenger for chats, calls and files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "instant messenger for chats, calls and files
 Murvel is a desktop instant-messaging client: one-to-one and group chats with
 text, emoji, pictures, files, video and voice notes, friends and groups, voice
 calls with screen sharing, the history of each conversation and a wallet, all
 behind a sign-in with an optional app lock.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Loaded by name at run time, so no link names them: the call engine's GStreamer elements (webrtcbin and the
# DTLS elements in -bad, the ICE elements in -nice, VP8, RTP, level, PulseAudio and X11 capture in -good, Opus
# and the app sources and sinks in -base); the Manrope font the pages name; the country names and flags of the
# area-code list. (The web views' helper process comes with the WebEngine library's own dependencies.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, \
gstreamer1.0-nice, fonts-manrope, iso-codes, iso-flags-png-320x240")
# Better with them: Wayland sessions, links and folders opened in the desktop's programs, colour emoji,
# Chinese texts, and received WebP and TIFF pictures.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, xdg-utils, fonts-noto-color-emoji, fonts-noto-cjk, qt6-image-formats-plugins")
include(CPack)
