# Runs after CPack has installed (and stripped) the package's files in its staging
# folder: the changelog checked to open with the package's version, the compiler's notes
# taken out of the programs, the manual pages compressed, and the Debian changelog and
# copyright file beside vok.doc.
file(GLOB_RECURSE staged_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
file(GLOB staged_docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${CPACK_VOK_DOC_DIR}")
if(NOT staged_pages OR NOT staged_docs)
  message(FATAL_ERROR "no manual pages or documentation folder in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()

file(STRINGS "${CPACK_VOK_PACKAGING_DIR}/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vok \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog opens with \"${changelog_top}\", "
                      "not with an entry for version ${CPACK_PACKAGE_VERSION}")
endif()

# gzip -9n: the best compression, and no name or time stamp in the file, so that the
# same sources give the same package.
function(compress from to)
  execute_process(COMMAND gzip -9nc "${from}" OUTPUT_FILE "${to}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${from}: ${status}")
  endif()
  file(CHMOD "${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB_RECURSE staged_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS staged_programs)
  execute_process(COMMAND "${CPACK_VOK_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program}: ${status}")
  endif()
endforeach()
foreach(page IN LISTS staged_pages)
  compress("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()
compress("${CPACK_VOK_PACKAGING_DIR}/changelog" "${staged_docs}/changelog.gz")
file(READ "${CPACK_VOK_PACKAGING_DIR}/copyright" copyright)
file(WRITE "${staged_docs}/copyright" "${copyright}")
file(CHMOD "${staged_docs}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
