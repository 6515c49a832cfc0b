cmake_minimum_required(VERSION 3.25)
# Checks RAKO.dll as a Windows host sees it: its export table holds exactly
# the functions RAKO.h declares, under their plain names (no decoration a
# host would have to spell), the import library is there, and the DLL needs
# no runtime DLL of the compiler beside it.
# Run with -DDLL=<dll> -DIMPORT_LIB=<import library> -DHEADER=<RAKO.h>
# -DOBJDUMP=<objdump>.
foreach(var DLL IMPORT_LIB HEADER OBJDUMP)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
if(NOT EXISTS ${IMPORT_LIB})
  message(FATAL_ERROR "import library ${IMPORT_LIB} is missing")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}")
endif()

# Export names: the lines "[  n] name" of the name pointer table.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "${DLL} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exported "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exported "${name}")
endforeach()

file(READ ${HEADER} header)
string(REGEX MATCHALL "RAKO_CALL[ \t]+RAKO_[A-Za-z0-9_]+[ \t]*\\(" decls "${header}")
set(declared "")
foreach(decl IN LISTS decls)
  string(REGEX REPLACE "^RAKO_CALL[ \t]+(RAKO_[A-Za-z0-9_]+).*" "\\1" name "${decl}")
  list(APPEND declared ${name})
endforeach()
if(NOT declared)
  message(FATAL_ERROR "no declarations found in ${HEADER}")
endif()

set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
if(extra OR missing)
  list(JOIN extra "\n  " extra_text)
  list(JOIN missing "\n  " missing_text)
  message(FATAL_ERROR "exports differ from RAKO.h\nnot declared:\n  ${extra_text}\nnot exported:\n  ${missing_text}")
endif()

# The compiler's runtime is linked in; only system DLLs are imported.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  if(import MATCHES "DLL Name: lib")
    message(FATAL_ERROR "${DLL} needs a runtime DLL: ${import}")
  endif()
endforeach()

list(LENGTH exported count)
message(STATUS "${count} exports, exactly those of RAKO.h; imports: ${imports}")
