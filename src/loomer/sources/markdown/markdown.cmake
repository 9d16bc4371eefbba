# Markdown decks as a loomer source: cmark-gfm (with its table,
# strikethrough and task-list extensions) reads the deck, libyaml its front
# matter; the built-in themes (themes/*.toml) are compiled into loomer.
set(LL_MARKDOWN_DIR ${CMAKE_CURRENT_LIST_DIR})
find_path(LL_CMARK_GFM_INCLUDE cmark-gfm.h REQUIRED)
find_library(LL_CMARK_GFM_LIB cmark-gfm REQUIRED)
find_library(LL_CMARK_GFM_EXTENSIONS_LIB cmark-gfm-extensions REQUIRED)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)

target_include_directories(ll_loomer PRIVATE ${LL_CMARK_GFM_INCLUDE} ${CMAKE_CURRENT_BINARY_DIR}/markdown)
target_link_libraries(ll_loomer PUBLIC ${LL_CMARK_GFM_EXTENSIONS_LIB} ${LL_CMARK_GFM_LIB} PkgConfig::YAML)

# The themes as C++ text: { "classic", R"(...)" }, in file-name order.
file(GLOB LL_MARKDOWN_THEMES CONFIGURE_DEPENDS ${LL_MARKDOWN_DIR}/themes/*.toml)
list(SORT LL_MARKDOWN_THEMES)
# classic first: the default, listed first by loomer themes.
list(FILTER LL_MARKDOWN_THEMES EXCLUDE REGEX ".*/classic\\.toml$")
list(PREPEND LL_MARKDOWN_THEMES ${LL_MARKDOWN_DIR}/themes/classic.toml)
set(LL_THEMES_INC "constexpr BuiltIn kBuiltInThemes[] = {\n")
foreach(theme ${LL_MARKDOWN_THEMES})
  get_filename_component(theme_name ${theme} NAME_WE)
  file(READ ${theme} theme_text)
  string(APPEND LL_THEMES_INC "    {\"${theme_name}\", R\"LLTHEME(${theme_text})LLTHEME\"},\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${theme})
endforeach()
string(APPEND LL_THEMES_INC "};\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/markdown/markdown_themes.inc CONTENT "${LL_THEMES_INC}" @ONLY)
