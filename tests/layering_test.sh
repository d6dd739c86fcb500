#!/usr/bin/env bash
# The door's folders build on the ones below them only, and the platform's system calls stay in
# the files named for their system. Prints every include that runs the wrong way and fails then.
#
#   tests/layering_test.sh SOURCE_DIR
set -uo pipefail
src=${1:-.}/src
cd "$src" || exit 2

# From the ground floor up: a unit may include its own folder and any folder before it.
order=(common platform items caller link screen game)
# Within the platform: the files of its own folder, then the line and the console, then the one
# wait over all of them (platform/wait/).
bad=0
say() { echo "$1"; bad=1; }

rank() {
  local i
  for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

while IFS= read -r file; do
  case "$file" in *_test.cc|*_testing.h|game/main.cc) continue ;; esac
  from=${file%%/*}
  while IFS= read -r inc; do
    to=${inc%%/*}
    [ "$(rank "$to")" -ge 0 ] || continue
    [ "$(rank "$to")" -le "$(rank "$from")" ] || say "$file includes $inc, which is above it"
    case "$file" in
      platform/line/*|platform/console/*)
        case "$inc" in platform/wait/*) say "$file includes $inc: the wait is above the line and the console" ;; esac ;;
      platform/wait/*) ;;
      platform/*)
        case "$inc" in platform/line/*|platform/console/*|platform/wait/*)
          say "$file includes $inc: the platform's own files are below the line, the console and the wait" ;;
        esac ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cc' -o -name '*.h' | sed 's|^\./||' | sort)

# No file but a system's own asks which system it is on, and only those include the system's
# headers.
while IFS= read -r file; do
  case "$file" in *_posix.cc|*_posix.h|*_linux.cc|*_linux.h|*_win32.cc|*_win32.h|*_test.cc) continue ;; esac
  grep -n '^#\s*if' "$file" | sed "s|^|$file:|" | while IFS= read -r line; do echo "$line: asks which system"; done
  grep -q '^#\s*if' "$file" && bad=1
  grep -nE '^#include <(unistd|fcntl|termios|poll|dirent|dlfcn|malloc|netdb|signal|time|windows|winsock2|ws2tcpip|winternl|mswsock|io|direct|conio)\.h>|^#include <(sys|netinet|arpa)/' "$file" |
    sed "s|^|$file:|; s|$|: a system header outside a system's own file|"
  grep -qE '^#include <(unistd|fcntl|termios|poll|dirent|dlfcn|malloc|netdb|signal|time|windows|winsock2|ws2tcpip|winternl|mswsock|io|direct|conio)\.h>|^#include <(sys|netinet|arpa)/' "$file" && bad=1
done < <(find . -name '*.cc' -o -name '*.h' | sed 's|^\./||' | sort)

[ "$bad" -eq 0 ] && echo "every include runs down; system calls only in the systems' own files"
exit "$bad"
