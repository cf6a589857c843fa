#!/usr/bin/env bash
# exports_no_code.sh <program>: fails when the program's dynamic symbol table
# defines a global function (copy-relocated data of shared libraries is
# expected).
set -euo pipefail
code="$(nm -D --defined-only "$1" | awk '$2 ~ /^[TWi]$/')"
if [ -n "$code" ]; then
  echo "FAIL: $1 exports $(wc -l <<<"$code") functions, e.g.:" >&2
  head -5 <<<"$code" | c++filt >&2
  exit 1
fi
