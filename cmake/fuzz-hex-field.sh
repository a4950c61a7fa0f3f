#!/usr/bin/env bash
# Fuzzes the parse of the hexadecimal parameter fields with libFuzzer (clang).
# Usage: cmake/fuzz-hex-field.sh [seconds, default 60]
# A crash leaves its input in build/fuzz/; add it as a row of the tests in
# tests/ui_text/hex_text_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "needs clang++ (apt-get install clang)" >&2; exit 1; }
mkdir -p build/fuzz/corpus
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
  tests/ui_text/hex_text_fuzz.cpp ui/hex_text.cpp -o build/fuzz/hex_text_fuzz
cd build/fuzz
./hex_text_fuzz -max_total_time="${1:-60}" -max_len=16 corpus
