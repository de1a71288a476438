#!/usr/bin/env bash
# The four core folders are standard C++ only: no Qt, libav, mpv or POSIX header may appear.
set -u
root="$1"
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|qt[^>"]*|libav[^>"]*|libsw[^>"]*|mpv/[^>"]*|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|spawn\.h|dlfcn\.h|pwd\.h|signal\.h|poll\.h|termios\.h|sys/[^>"]*|arpa/[^>"]*|netinet/[^>"]*)[>"]'
hits=$(grep -rnE "$pattern" "$root/src/storage" "$root/src/profiles" "$root/src/media" "$root/src/conversion")
if [ -n "$hits" ]; then
  echo "Core files include platform headers:"
  echo "$hits"
  exit 1
fi
# The batch command stands beside the window on the same core and platform, without Qt.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|qt[^>"]*|app/[^>"]*)[>"]' "$root/src/cli")
if [ -n "$hits" ]; then
  echo "The batch command includes Qt or the window's code:"
  echo "$hits"
  exit 1
fi
# The text helpers and the status line use nothing but the standard library and each other; the
# encoders and the profiles take their text helpers from there, not from the core's other folders.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/src/text" | grep -vE '#[[:space:]]*include[[:space:]]*"text/')
if [ -n "$hits" ]; then
  echo "The text helpers include the project's other folders:"
  echo "$hits"
  exit 1
fi
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(storage|profiles|media|conversion|platform|app|cli)/' "$root/src/encoder")
hits+=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(media|conversion|platform|app|cli)/' "$root/src/profiles")
if [ -n "$hits" ]; then
  echo "The encoders or the profiles include the core's higher folders:"
  echo "$hits"
  exit 1
fi
# The libav helpers serve the encoders and the platform alike and include neither; the platform
# and the batch command take them from there, not from the encoders.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/src/av" | grep -vE '#[[:space:]]*include[[:space:]]*"(av|text)/')
hits+=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"encoder/' "$root/src/platform" "$root/src/cli")
if [ -n "$hits" ]; then
  echo "The libav helpers include other folders, or the platform or the batch command the encoders:"
  echo "$hits"
  exit 1
fi
echo "core folders include only standard C++ headers; the batch command no Qt; the text helpers nothing; the libav helpers only themselves"
