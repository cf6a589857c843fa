# Writes the VELMOR_* values compiled into the program as C++ string literals
# into <output>. The program's own readers check them (velmor_check_compiled_values).

# <out> = <value> as a C++ string literal.
function(velmor_cxx_string_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(velmor_write_compiled_values template output)
  foreach(name CHAT_ORIGIN SERVICE_DOMAIN SHAREPOINT_DOMAIN DEV_URL BRIDGE_ORIGIN UPDATE_ENDPOINT
               UPDATE_PUBKEY NAVIGATION_SECTION)
    velmor_cxx_string_literal(VELMOR_${name}_LITERAL "${VELMOR_${name}}")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
