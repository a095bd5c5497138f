# Per-generator settings: the .deb installs under /usr; the tarball is the bare tree (bin/, lib/,
# share/) that runs wherever it is unpacked.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
endif()
