# Install-time script: writes the desktop entry from its template, with the
# installed program's absolute path in Exec so that it starts whatever PATH the
# desktop session has. Reads template, entry and bindir; CMAKE_INSTALL_PREFIX
# is the prefix of this install.
cmake_path(ABSOLUTE_PATH bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE program)
cmake_path(APPEND program velmor)

# Quoted as an Exec argument (\ " ` $ take a backslash), then escaped as a
# string value (every backslash doubled); a literal % is written %%.
set(desktop_exec "${program}")
string(REPLACE "\\" "\\\\" desktop_exec "${desktop_exec}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" desktop_exec "${desktop_exec}")
endforeach()
string(REPLACE "\\" "\\\\" desktop_exec "${desktop_exec}")
string(REPLACE "%" "%%" desktop_exec "${desktop_exec}")
set(desktop_exec "\"${desktop_exec}\"")

configure_file("${template}" "${entry}" @ONLY)
