# Fails when a module, the settings or the core rules reach the database themselves: their
# reads go through the store's named queries (store/queries/), which have one
# implementation per database. Run as a test: cmake -DROOT=<source dir> -P StoreOnlySql.cmake
file(GLOB_RECURSE sources ${ROOT}/modules/*.cpp ${ROOT}/modules/*.h ${ROOT}/settings/*.cpp ${ROOT}/settings/*.h
     ${ROOT}/core/*.cpp ${ROOT}/core/*.h)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "db\\(\\)|[Ss]qlite|SQLITE_")
  if(lines)
    file(RELATIVE_PATH name ${ROOT} ${source})
    list(APPEND found "${name}: ${lines}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "Database access outside the store's queries:\n${text}")
endif()
message(STATUS "The modules, the settings and the core rules read through the store's queries only")
