#!/bin/sh
# data/app.so exports its two entry points and nothing else.
set -eu
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="DayvaneAppMain DayvaneAppRegisterPlugins "
if [ "$exports" != "$expected" ]; then
  echo "app.so exports: $exports"
  exit 1
fi
