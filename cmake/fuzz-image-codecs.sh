#!/usr/bin/env bash
# Fuzzes the Intel HEX and S-record readers with libFuzzer (clang), each for the
# given time. intel_hex and srecord read each input whole, write what parses and
# read it back; record_stream reads each input (its first byte picks the
# format) as the tool does, in pieces of random sizes into a small window of
# addresses, and in address order through small windows, each required to give
# what the whole read gives; its inputs run past the readers' 64 KiB pieces.
# Usage: cmake/fuzz-image-codecs.sh [seconds per target, default 60]
# A crash leaves its input in build/fuzz/ (intel_hex-crash-*, srecord-crash-*,
# record_stream-crash-*); add it as a row of the tests in tests/image/.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "needs clang++ (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
targets=(intel_hex srecord record_stream)
for target in "${targets[@]}"; do mkdir -p "build/fuzz/${target}_corpus"; done
codecs=(text/message_table.cpp text/messages.cpp image/sparse_image.cpp image/record_text.cpp image/intel_hex.cpp image/srecord.cpp
        image/address_runs.cpp image/record_reader.cpp image/record_writer.cpp image/image_format.cpp)
for target in "${targets[@]}"; do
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
if [ -z "$(ls -A record_stream_corpus)" ]; then
  # An even first byte is Intel HEX, an odd one S-records; then the other seeds,
  # and one file of out-of-order and repeated records past 64 KiB.
  for f in intel_hex_corpus/*; do { printf 'H'; cat "$f"; } >"record_stream_corpus/${f##*/}"; done
  for f in srecord_corpus/*; do { printf 'S'; cat "$f"; } >"record_stream_corpus/${f##*/}"; done
  { printf 'H'
    for i in $(seq 0 3999); do
      printf ':04%04X0001020304%02X\n' $(( (i * 37) % 1024 * 4 )) \
        $(( (0x100 - (4 + ((i * 37) % 1024 * 4 >> 8) + ((i * 37) % 1024 * 4 & 255) + 10) % 256) % 256 ))
    done
    printf ':00000001FF\n'; } >record_stream_corpus/repeats
fi
for target in "${targets[@]}"; do
  max_len=4096
  [ "$target" = record_stream ] && max_len=200000
  echo "== ${target}"
  "./${target}_fuzz" -max_total_time="${1:-60}" -max_len="$max_len" -artifact_prefix="${target}-" \
    "${target}_corpus"
done
