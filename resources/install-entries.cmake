# Installs the menu entries (desktop/*.desktop) and the thumbnailer entry
# (thumbnailer/quentral.thumbnailer), run by `cmake --install` (see CMakeLists.txt) with
#   QTR_ENTRIES_SOURCE       this folder
#   QTR_BINDIR               the programs' folder, relative to the prefix or absolute
#   QTR_DATADIR              the data folder, relative to the prefix or absolute
#   QTR_ENTRIES_DESTINATION  the entries' folder under the data folder
#   QTR_ENTRIES              pairs "ENTRY;PROGRAM;...": an entry (under this folder) and the
#                            program its TryExec and Exec name
# The prefix is the installation's own (CMAKE_INSTALL_PREFIX as `cmake --install --prefix`
# gives it). Under the system's prefixes, /usr and /usr/local (the package, `sudo cmake
# --install`), an entry names its program by its bare name, which the desktop finds on its PATH.
# Under any other prefix (a user's ~/.local, /opt/...) it names the program by its absolute path:
# a desktop session's PATH often lacks that prefix's bin/, and an entry whose TryExec or Exec is
# not found is no application to the desktop.

# The prefix without repeated or trailing slashes.
string(REGEX REPLACE "/+" "/" prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
  set(bare_names TRUE)
else()
  set(bare_names FALSE)
endif()

function(qtr_under_prefix out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# A value as a desktop entry's string: backslash, newline, tab and carriage return escaped.
function(qtr_entry_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A path as the first word of an Exec line: in double quotes when it holds a reserved character,
# with '"', '`', '$' and '\' escaped inside them; then as a string, and '%' doubled.
function(qtr_exec_word out path)
  if(path MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    set(path "\"${path}\"")
  endif()
  qtr_entry_string(path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

qtr_under_prefix(bindir "${QTR_BINDIR}")
qtr_under_prefix(datadir "${QTR_DATADIR}")
set(entries ${QTR_ENTRIES})
while(entries)
  list(POP_FRONT entries entry program)
  file(READ "${QTR_ENTRIES_SOURCE}/${entry}" content)
  if(NOT bare_names)
    qtr_exec_word(exec "${bindir}/${program}")
    qtr_entry_string(try_exec "${bindir}/${program}")
    set(named "${content}")
    string(REPLACE "\nTryExec=${program}\n" "\nTryExec=${try_exec}\n" named "${named}")
    string(REPLACE "\nExec=${program} " "\nExec=${exec} " named "${named}")
    string(FIND "${named}" "\nTryExec=${try_exec}\n" try_exec_at)
    string(FIND "${named}" "\nExec=${exec} " exec_at)
    if(try_exec_at EQUAL -1 OR exec_at EQUAL -1)
      message(FATAL_ERROR "${entry} has no line 'TryExec=${program}' or 'Exec=${program} ...' to name ${bindir}/${program} in")
    endif()
    set(content "${named}")
  endif()
  get_filename_component(name "${entry}" NAME)
  set(target "${datadir}/${QTR_ENTRIES_DESTINATION}/${name}")
  message(STATUS "Installing: $ENV{DESTDIR}${target}")
  file(WRITE "$ENV{DESTDIR}${target}" "${content}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endwhile()
