# The engine and the framework as an installable CMake package, for game modules built on their
# own:
#   find_package(ResidentFramework CONFIG REQUIRED)
#   target_link_libraries(module PRIVATE ResidentFramework::framework)
# Everything is in the component ResidentFramework.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RF_PACKAGE_NAME ResidentFramework)
set(RF_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${RF_PACKAGE_NAME})
# Under a folder of its own, so that "platform/", "framework/" and "sdk/" keep the layout the
# sources include them by without claiming those names at the top of a shared include folder.
set(RF_PACKAGE_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${RF_PACKAGE_NAME})

# The framework finds the engine beside it.
set_target_properties(platform framework PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS platform framework
  EXPORT ${RF_PACKAGE_NAME}Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${RF_PACKAGE_NAME}
  FILE_SET HEADERS DESTINATION ${RF_PACKAGE_INCLUDE_DIR} COMPONENT ${RF_PACKAGE_NAME})
install(EXPORT ${RF_PACKAGE_NAME}Targets
  NAMESPACE ${RF_PACKAGE_NAME}::
  DESTINATION ${RF_PACKAGE_CMAKE_DIR}
  COMPONENT ${RF_PACKAGE_NAME})

set(RF_PACKAGE_CONFIG ${CMAKE_BINARY_DIR}/package/${RF_PACKAGE_NAME}Config.cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/${RF_PACKAGE_NAME}Config.cmake.in
  ${RF_PACKAGE_CONFIG}
  INSTALL_DESTINATION ${RF_PACKAGE_CMAKE_DIR})
install(FILES ${RF_PACKAGE_CONFIG}
  DESTINATION ${RF_PACKAGE_CMAKE_DIR}
  COMPONENT ${RF_PACKAGE_NAME})
