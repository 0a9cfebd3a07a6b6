# Install rules: `cmake --install build --prefix P` puts the program and qtool
# in P/bin and the data they read at run time in P/share/quillane, where an
# installed copy finds it (ProgramDataFolders); the desktop entry, icons and
# file types go to the shared folders where desktops look for them.
include(GNUInstallDirs)

# Only the programs and tests of this build tree fall back on the data the
# build made; an installed copy looks beside itself and in its share folder.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/foundation/system/ProgramLocation.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS QUL_BUILD_TREE="${CMAKE_BINARY_DIR}/" QUL_BUILD_DATA_FOLDER="${CMAKE_BINARY_DIR}/app/")

install(TARGETS quillane qtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(QUL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quillane)
install(DIRECTORY ${CMAKE_BINARY_DIR}/app/lexicons DESTINATION ${QUL_INSTALL_DATADIR})
if(TARGET hyphenation_module)
  install(FILES ${CMAKE_BINARY_DIR}/app/Hyphenation.dat DESTINATION ${QUL_INSTALL_DATADIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/SCOWL-COPYRIGHT.txt DESTINATION ${QUL_INSTALL_DATADIR})

set(QUL_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${QUL_PACKAGING}/quillane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUL_PACKAGING}/quillane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${QUL_PACKAGING}/org.quillane.Quillane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QUL_PACKAGING}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QUL_PACKAGING}/icons/quillane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
