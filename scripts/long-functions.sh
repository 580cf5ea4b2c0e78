#!/bin/sh
# Lists the functions of the program's sources (tests aside) longer than a
# limit (60 lines unless given), counted from the function's first line to
# its closing brace: "file:line: name: N lines". Exits 1 when one is found.
# Usage: scripts/long-functions.sh [LIMIT] [FILE...]
set -eu
cd "$(dirname "$0")/.."
limit=${1:-60}
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
  set -- $(find src -name '*.cpp' ! -name '*_test.cpp' -o -name '*.h' | sort)
fi
awk -v limit="$limit" '
  # Strings, characters and comments hold no braces of the code.
  function strip(s,    out, i, c, q) {
    out = ""; q = ""
    for (i = 1; i <= length(s); i++) {
      c = substr(s, i, 1)
      if (in_comment) {
        if (c == "*" && substr(s, i + 1, 1) == "/") { in_comment = 0; i++ }
        continue
      }
      if (q != "") {
        if (c == "\\") { i++; continue }
        if (c == q) q = ""
        continue
      }
      if (c == "/" && substr(s, i + 1, 1) == "/") break
      if (c == "/" && substr(s, i + 1, 1) == "*") { in_comment = 1; i++; continue }
      if (c == "\"" || c == "\x27") { q = c; out = out " "; continue }
      out = out c
    }
    return out
  }
  FNR == 1 { depth = 0; in_function = 0; head = ""; head_line = 0; in_comment = 0 }
  {
    line = strip($0)
    if (line ~ /^[ \t]*#/) next
    for (i = 1; i <= length(line); i++) {
      c = substr(line, i, 1)
      if (head ~ /^[ \t]*$/ && c !~ /[ \t]/) head_line = FNR
      if (c == "{") {
        depth++
        if (!in_function) {
          kind = "other"
          if (head ~ /\)[^;]*$/ && head !~ /(^|[^A-Za-z_])(namespace|class|struct|enum|union)[ \t]/ &&
              head !~ /=[ \t]*$/)
            kind = "function"
          if (kind == "function") {
            in_function = 1; function_depth = depth; start = head_line; name = head
          }
        }
        head = ""
      } else if (c == "}") {
        if (in_function && depth == function_depth) {
          in_function = 0
          lines = FNR - start + 1
          if (lines > limit) {
            sub(/\(.*/, "", name); gsub(/^[ \t]+/, "", name); n = split(name, parts, /[ \t*&]+/)
            printf "%s:%d: %s: %d lines\n", FILENAME, start, parts[n], lines
            found = 1
          }
        }
        depth--
        head = ""
      } else if (c == ";") {
        head = ""
      } else {
        head = head c
      }
    }
    head = head " "
  }
  END { exit found ? 1 : 0 }
' "$@"
