# The translations: the program's texts in English (lmv_en) and the command
# line's own English texts in Chinese (lmvcli_zh_CN). The .ts files in the
# source tree are the translators' files; the build compiles them with
# lrelease and embeds the results in lmvcore as :/translations/NAME.qm.
# Included from the top level, where lmvcore is made, so that the generated
# files belong to its directory.
find_package(Qt5LinguistTools 5.15 REQUIRED)

set(LMV_TS_FILES ${CMAKE_SOURCE_DIR}/src/resources/translations/lmv_en.ts
  ${CMAKE_SOURCE_DIR}/src/resources/translations/lmvcli_zh_CN.ts)
set(LMV_QM_DIR ${CMAKE_BINARY_DIR}/translations)
set_source_files_properties(${LMV_TS_FILES} PROPERTIES OUTPUT_LOCATION ${LMV_QM_DIR})
qt5_add_translation(LMV_QM_FILES ${LMV_TS_FILES})

set(LMV_TRANSLATIONS_QRC ${LMV_QM_DIR}/translations.qrc)
file(WRITE ${LMV_TRANSLATIONS_QRC}.in
  "<RCC>\n  <qresource prefix=\"/translations\">\n    <file>lmv_en.qm</file>\n    <file>lmvcli_zh_CN.qm</file>\n  </qresource>\n</RCC>\n")
configure_file(${LMV_TRANSLATIONS_QRC}.in ${LMV_TRANSLATIONS_QRC} COPYONLY)
# Explicit rcc rather than AUTORCC: the .qm files it packs are made during the build.
qt5_add_resources(LMV_TRANSLATIONS_RCC ${LMV_TRANSLATIONS_QRC})
set_source_files_properties(${LMV_TRANSLATIONS_RCC} PROPERTIES SKIP_AUTOGEN ON)
target_sources(lmvcore PRIVATE ${LMV_QM_FILES} ${LMV_TRANSLATIONS_RCC})

# Refreshes the .ts files from the sources (new texts appear as unfinished). Run by
# hand, never by a normal build: it rewrites a file of the source tree.
add_custom_target(lmv_update_translations
  COMMAND ${CMAKE_COMMAND} -E env LUPDATE=$<TARGET_FILE:Qt5::lupdate>
          ${CMAKE_SOURCE_DIR}/scripts/update-translations.sh ${LMV_TS_FILES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  USES_TERMINAL
  VERBATIM)
