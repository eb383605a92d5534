# `cpack -G DEB` in the build folder makes a Debian package of what
# `cmake --install` puts in place. Its dependencies are not listed by hand:
# dpkg-shlibdeps reads them from the libraries the program links.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vyn")
set(CPACK_PACKAGE_VENDOR "Vyn")
set(CPACK_PACKAGE_CONTACT "Vyn developers <vyn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Day planner with focus sessions, Markdown notes and clipboard history in the tray")
set(CPACK_PACKAGE_DESCRIPTION
    "Vyn lives in the system tray: a day plan of tasks worked in timed focus\n\
sessions with a small always-on-top countdown, a folder of Markdown notes, a\n\
quick-note card on Ctrl+Shift+Space and a searchable history of copied text\n\
on Ctrl+Shift+V. All data stays in the user's data folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tray icon and the notifications need a desktop service, not a library;
# the panel's tray support is the desktop's own. The shell completions
# (share/bash-completion, share/zsh/vendor-completions) come with the
# package and are read by bash-completion and zsh where they are installed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "notification-daemon | dunst, bash-completion")
include(CPack)
