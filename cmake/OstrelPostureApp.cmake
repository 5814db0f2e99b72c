# The tray application: everything but main() in a static library that the tests link too.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets DBus Network Svg)
find_package(Qt6Keychain REQUIRED)

set(OSTREL_UI_ASSETS ${CMAKE_SOURCE_DIR}/assets/ui/node_modules)
if(NOT EXISTS ${OSTREL_UI_ASSETS}/lucide-static/icons OR NOT EXISTS ${OSTREL_UI_ASSETS}/@fontsource/newsreader/files)
  message(FATAL_ERROR "The application's fonts and symbol images are not installed: run scripts/setup-machine")
endif()

# Fonts, symbols, pose images and licence texts become one resource file, written at configure time from
# the installed packages so nothing third-party is committed.
set(OSTREL_QRC ${CMAKE_BINARY_DIR}/generated/OstrelPostureAssets.qrc)
set(qrc "<RCC>\n  <qresource prefix=\"/\">\n")
macro(ostrel_qrc_add alias path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Missing application asset ${path}: run scripts/setup-machine")
  endif()
  string(APPEND qrc "    <file alias=\"${alias}\">${path}</file>\n")
endmacro()
# Only the latin subset of each face: the font database keeps one file for a family, weight and style, so a
# latin-ext file of the same face would replace the latin one and leave the text to fall back glyph by glyph.
foreach(weight 400 500 600 700 800)
  ostrel_qrc_add(fonts/plus-jakarta-sans-latin-${weight}.woff2
                 ${OSTREL_UI_ASSETS}/@fontsource/plus-jakarta-sans/files/plus-jakarta-sans-latin-${weight}-normal.woff2)
  ostrel_qrc_add(fonts/jetbrains-mono-latin-${weight}.woff2
                 ${OSTREL_UI_ASSETS}/@fontsource/jetbrains-mono/files/jetbrains-mono-latin-${weight}-normal.woff2)
endforeach()
# Serif titles are upright at 400 and 500; only their emphasis is italic.
foreach(face 400-normal 500-normal 400-italic)
  ostrel_qrc_add(fonts/newsreader-latin-${face}.woff2
                 ${OSTREL_UI_ASSETS}/@fontsource/newsreader/files/newsreader-latin-${face}.woff2)
endforeach()
# The symbols the three faces lack (arrows, approximately-equal, at-least, check marks, the cross), drawn at the
# text's own size instead of a system face's smaller ones.
ostrel_qrc_add(fonts/noto-sans-math-400.woff2
               ${OSTREL_UI_ASSETS}/@fontsource/noto-sans-math/files/noto-sans-math-latin-400-normal.woff2)
ostrel_qrc_add(fonts/noto-sans-symbols-2-400.woff2
               ${OSTREL_UI_ASSETS}/@fontsource/noto-sans-symbols-2/files/noto-sans-symbols-2-symbols-400-normal.woff2)
ostrel_qrc_add(licenses/plus-jakarta-sans.txt ${OSTREL_UI_ASSETS}/@fontsource/plus-jakarta-sans/LICENSE)
ostrel_qrc_add(licenses/jetbrains-mono.txt ${OSTREL_UI_ASSETS}/@fontsource/jetbrains-mono/LICENSE)
ostrel_qrc_add(licenses/newsreader.txt ${OSTREL_UI_ASSETS}/@fontsource/newsreader/LICENSE)
ostrel_qrc_add(licenses/noto-sans-math.txt ${OSTREL_UI_ASSETS}/@fontsource/noto-sans-math/LICENSE)
ostrel_qrc_add(licenses/noto-sans-symbols-2.txt ${OSTREL_UI_ASSETS}/@fontsource/noto-sans-symbols-2/LICENSE)
ostrel_qrc_add(licenses/lucide.txt ${OSTREL_UI_ASSETS}/lucide-static/LICENSE)
# The symbol images the interface uses, one lucide name a line.
file(STRINGS ${CMAKE_SOURCE_DIR}/OstrelPosture/Resources/lucide-icons.txt lucide_icons REGEX "^[a-z0-9-]+$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/OstrelPosture/Resources/lucide-icons.txt)
foreach(icon ${lucide_icons})
  ostrel_qrc_add(symbols/${icon}.svg ${OSTREL_UI_ASSETS}/lucide-static/icons/${icon}.svg)
endforeach()
# Images of our own.
file(GLOB own_images CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/OstrelPosture/Resources/images/*.svg)
foreach(image ${own_images})
  get_filename_component(name ${image} NAME)
  ostrel_qrc_add(images/${name} ${image})
endforeach()
string(APPEND qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${OSTREL_QRC} CONTENT "${qrc}")

# Build-time information of the application: identifier, version and the hosted services' values. The service
# values stay empty unless set here; packaged releases switch the environment overrides off.
set(SUPABASE_URL "" CACHE STRING "Base address of the hosted account backend (empty: no account service)")
set(SUPABASE_ANON_KEY "" CACHE STRING "Public key of the hosted account backend (empty: no account service)")
set(POSTHOG_API_KEY "" CACHE STRING "Project key of the analytics service (empty: no remote analytics)")
set(POSTHOG_HOST "" CACHE STRING "Ingestion host of the analytics service")
option(OSTREL_ALLOW_ENV_OVERRIDES "Let environment variables of the same names override the service values (off for packaged releases)" ON)
if(OSTREL_ALLOW_ENV_OVERRIDES)
  set(OSTREL_ALLOW_ENV_OVERRIDES_CXX true)
  set(OSTREL_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
else()
  set(OSTREL_ALLOW_ENV_OVERRIDES_CXX false)
  set(OSTREL_SOURCE_ROOT "")
endif()
foreach(value SUPABASE_URL SUPABASE_ANON_KEY POSTHOG_API_KEY POSTHOG_HOST)
  if("${${value}}" MATCHES "\\)ostrel_value")
    message(FATAL_ERROR "${value} must not contain the text )ostrel_value")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/AppBuildConfig.hpp.in ${CMAKE_BINARY_DIR}/generated/AppBuildConfig.hpp @ONLY)

file(GLOB_RECURSE OSTREL_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/OstrelPosture/*.cpp)
list(FILTER OSTREL_APP_SOURCES EXCLUDE REGEX "/OstrelPosture/App/main\\.cpp$")
# Headers are listed too, so that the meta-object compiler sees a new QObject header on an incremental build.
file(GLOB_RECURSE OSTREL_APP_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/OstrelPosture/*.hpp)
qt_add_resources(OSTREL_APP_RESOURCES ${OSTREL_QRC})
add_library(OstrelPostureCore STATIC ${OSTREL_APP_SOURCES} ${OSTREL_APP_HEADERS} ${OSTREL_APP_RESOURCES})
set_target_properties(OstrelPostureCore PROPERTIES AUTOMOC ON)
target_include_directories(OstrelPostureCore PUBLIC ${CMAKE_SOURCE_DIR}/OstrelPosture)
# Qt defines `forever` as a loop macro unless it is defined already; defined as itself it leaves the engine's
# RetentionPolicy::forever alone.
target_compile_definitions(OstrelPostureCore PUBLIC forever=forever)
target_link_libraries(OstrelPostureCore PUBLIC OstrelKitDevices Qt6::Widgets Qt6::DBus Qt6::Network Qt6::Svg
                                               Qt6Keychain::Qt6Keychain)
set_target_properties(OstrelPostureCore PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OSTREL_LIBRARY_BATCH})
ostrel_warnings(OstrelPostureCore)
# Nearly every source of the application includes Qt's widget headers, whose parsing dominates its build time.
target_precompile_headers(OstrelPostureCore PRIVATE <QtWidgets/QtWidgets>)

add_executable(OstrelPosture ${CMAKE_SOURCE_DIR}/OstrelPosture/App/main.cpp)
# In bin/, so that the model in share/OstrelPosture lies beside the program's folder as in an installed tree.
set_target_properties(OstrelPosture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(OstrelPosture PRIVATE OstrelPostureCore)
ostrel_warnings(OstrelPosture)

# Floating cards ask the X server whether a compositor runs (without one they cut their corners by a mask).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(OstrelPostureCore PUBLIC PkgConfig::XCB)

# Analytics batches leave gzip-compressed.
find_package(ZLIB REQUIRED)
target_link_libraries(OstrelPostureCore PUBLIC ZLIB::ZLIB)
