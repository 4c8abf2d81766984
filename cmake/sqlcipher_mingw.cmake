# SQLCipher for the Windows build: the static library and its libtomcrypt, from the folder
# scripts/build-sqlcipher-mingw.sh prints (scripts/build-windows.sh passes it on).
set(POS_SQLCIPHER_MINGW_DIR "" CACHE PATH "Folder of SQLCipher built for mingw (include/, lib/)")
if(NOT EXISTS "${POS_SQLCIPHER_MINGW_DIR}/lib/libsqlcipher.a")
  message(FATAL_ERROR "dbfeeder.exe needs SQLCipher built for mingw: run "
                      "scripts/build-sqlcipher-mingw.sh and pass the folder it prints as "
                      "-DPOS_SQLCIPHER_MINGW_DIR")
endif()
add_library(pos_sqlcipher_mingw STATIC IMPORTED)
set_target_properties(pos_sqlcipher_mingw PROPERTIES
  IMPORTED_LOCATION ${POS_SQLCIPHER_MINGW_DIR}/lib/libsqlcipher.a
  INTERFACE_INCLUDE_DIRECTORIES ${POS_SQLCIPHER_MINGW_DIR}/include
  INTERFACE_LINK_LIBRARIES ${POS_SQLCIPHER_MINGW_DIR}/lib/libtomcrypt.a)
