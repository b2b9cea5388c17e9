# Runs at the start of an installation: writes to VOK_FOLDER_RECORD the DESTDIR of the
# installation (its first line: install_manifest.txt names the files without it) and
# adds each folder of VOK_INSTALL_FOLDERS (and each folder above it) that is not there
# yet, so that make uninstall removes the folders the installation made and no others.
# An installation into a package's staging folder is not recorded.
if("$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
  return()
endif()
set(recorded "")
if(EXISTS "${VOK_FOLDER_RECORD}")
  file(STRINGS "${VOK_FOLDER_RECORD}" recorded)
  list(POP_FRONT recorded)
  # Folders removed since (by make uninstall or by hand) are forgotten.
  set(still_there "")
  foreach(folder IN LISTS recorded)
    if(IS_DIRECTORY "${folder}")
      list(APPEND still_there "${folder}")
    endif()
  endforeach()
  set(recorded "${still_there}")
endif()
foreach(folder IN LISTS VOK_INSTALL_FOLDERS)
  set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
  cmake_path(NORMAL_PATH path)
  string(REGEX REPLACE "/+$" "" path "${path}")
  while(path AND NOT EXISTS "${path}")
    list(APPEND recorded "${path}")
    cmake_path(GET path PARENT_PATH path)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES recorded)
list(JOIN recorded "\n" text)
file(WRITE "${VOK_FOLDER_RECORD}" "DESTDIR=$ENV{DESTDIR}\n${text}\n")
