#!/usr/bin/env bash
# Fuzzes the Intel HEX and S-record readers with libFuzzer (clang), each for the
# given time; each target also writes what parses and reads it back.
# Usage: cmake/fuzz-image-codecs.sh [seconds per target, default 60]
# A crash leaves its input in build/fuzz/ (intel_hex-crash-*, srecord-crash-*);
# add it as a row of the tests in tests/image/.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "needs clang++ (apt-get install clang)" >&2; exit 1; }
mkdir -p build/fuzz/intel_hex_corpus build/fuzz/srecord_corpus
codecs=(cli/messages.cpp image/sparse_image.cpp image/record_text.cpp image/intel_hex.cpp image/srecord.cpp image/record_reader.cpp)
for target in intel_hex srecord; do
  clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I. \
    "tests/image/${target}_fuzz.cpp" "${codecs[@]}" -o "build/fuzz/${target}_fuzz"
done

cd build/fuzz
# Seeds, once: a few well-formed files of each kind, so the runs start past the syntax.
if [ -z "$(ls -A intel_hex_corpus)" ]; then
  printf ':03000000010203F7\n:00000001FF\n' >intel_hex_corpus/plain
  printf ':020000040001F9\r\n:04FFFE0001020304F5\r\n:0400000500001234B1\r\n:00000001FF\r\n' \
    >intel_hex_corpus/linear
  printf ':020000021000EC\n:04FFFE0001020304F5\n:0400000300001234B3\n:00000001FF' \
    >intel_hex_corpus/segment
fi
if [ -z "$(ls -A srecord_corpus)" ]; then
  printf 'S00800007832383136AE\nS1060010101112B6\nS5030001FB\nS9030000FC\n' >srecord_corpus/s19
  printf 'S20501000022D7\r\nS604000001FA\r\nS804000000FB\r\n' >srecord_corpus/s28
  printf 'S3060100000033C5\nS70500000000FA' >srecord_corpus/s37
fi
for target in intel_hex srecord; do
  echo "== ${target}"
  "./${target}_fuzz" -max_total_time="${1:-60}" -max_len=4096 -artifact_prefix="${target}-" \
    "${target}_corpus"
done
