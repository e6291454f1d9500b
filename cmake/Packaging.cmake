# The Debian package (cpack -G DEB, see scripts/package): everything the install rules put in place, under /usr.
# Its dependencies are read from the shared libraries the program and the application library link.
set(CPACK_PACKAGE_NAME workbloom)
set(CPACK_PACKAGE_VENDOR Workbloom)
set(CPACK_PACKAGE_CONTACT "Workbloom <${WB_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time tracker for freelancers and small teams")
set(CPACK_PACKAGE_DESCRIPTION
  "Tasks live on a board; one timer runs at a time; tracked time turns into money through each client's hourly \
rate and the task's urgency. Reports can be shared with clients behind a password, and acts and invoices are \
printed as PDF. Every change is kept on this computer first and synchronised with the Workbloom service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${WB_PRODUCT_SITE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The application library lies in the package's private folder (dpkg-shlibdeps reads it relative to the staged
# tree), where no other package's library is looked for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR}/workbloom)
# What the linked libraries do not say. Qt finds the drawer of the SVG icons at run time (a plugin of libqt6svg6),
# so without it every icon would be blank. Recommended: a Secret Service key store to keep the session in, fonts
# for Cyrillic, Japanese and Chinese text, the Wayland platform, WebP pictures and Qt's own dialog texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6 (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gnome-keyring | keepassxc, fonts-noto-core, fonts-noto-cjk, qt6-wayland, qt6-image-formats-plugins, qt6-translations-l10n")
include(CPack)
