#!/bin/sh
# Fails, naming the files, when a C++ file of the launcher is not in the
# code shape of .clang-format. Usage: check_format.sh CLANG_FORMAT SOURCE_DIR
# To put a file in shape: clang-format -i FILE (the same clang-format).
set -eu
clang_format=$1
cd "$2"
files=$(find src tests bench fuzz examples tools -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086 # one word per file: no file name has a blank
if report=$("$clang_format" --dry-run --Werror $files 2>&1); then
  echo "$(echo "$files" | wc -l) files keep the code shape"
  exit 0
fi
echo "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u |
  while read -r file; do echo "$file: not in the code shape of .clang-format (clang-format -i $file)"; done
exit 1
