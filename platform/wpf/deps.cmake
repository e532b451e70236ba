# The XAML reader parses over TinyXML.
wexo_pkg_target(TINYXML tinyxml)
target_link_libraries(${WEXO_TARGET} PRIVATE PkgConfig::TINYXML)
