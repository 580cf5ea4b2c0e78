#!/usr/bin/env bash
# Installs from Debian's packages what a script of this project needs and the
# machine lacks, and nothing else. It names the packages before it installs
# them, installs without a question (apt-get install -y, no terminal input),
# and uses sudo only when not run as root. Nothing missing: nothing done.
#
# Usage: scripts/need-packages.sh [--fuzzer-runtime] [NEED...]
#   NEED is COMMAND (the package of that name provides it), COMMAND:PACKAGE,
#   or /ABSOLUTE/FILE:PACKAGE (for what is not a command, such as a header).
#   --fuzzer-runtime  also libFuzzer's runtime for the clang that is
#                     installed (libclang-rt-<major>-dev), once clang itself
#                     is in place.
# Sourced (. scripts/need-packages.sh), it defines need_packages, taking the
# same words, and fuzzer_runtime, which prints the path of the installed
# clang's libFuzzer runtime (nothing when there is none).

# The runtime sits in clang's resource directory: lib/linux/ with the
# architecture in the name up to clang 15, lib/<target>/ from clang 16.
fuzzer_runtime() {
  local dir
  dir=$(clang++ -print-resource-dir 2>/dev/null) || return 0
  [ -n "$dir" ] || return 0
  local found
  for found in "$dir"/lib/linux/libclang_rt.fuzzer-"$(uname -m)".a "$dir"/lib/*/libclang_rt.fuzzer.a; do
    if [ -f "$found" ]; then
      echo "$found"
      return 0
    fi
  done
}

# The major version of the installed clang, as Debian numbers its packages.
clang_major() {
  clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1
}

# How long apt-get waits for the package lock that another apt-get or
# dpkg holds (unattended upgrades, a second test run), in seconds, before
# it gives up: long enough for an install to end, not forever.
: "${TALMERUNE_APT_LOCK_WAIT:=600}"

# Installs the packages named, after saying which; nothing when none is.
# A lock held by another apt-get or dpkg is waited for, up to
# TALMERUNE_APT_LOCK_WAIT seconds, rather than taken as a failure.
install_packages() {
  [ $# -gt 0 ] || return 0
  echo "== installing $* (missing here)" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  local wait=(-o "DPkg::Lock::Timeout=$TALMERUNE_APT_LOCK_WAIT")
  # The update takes the lock of the package lists as well, which apt does
  # not wait for: it is tried again while another holds that, as long.
  local deadline=$((SECONDS + TALMERUNE_APT_LOCK_WAIT)) said=no out
  until out=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq \
                </dev/null 2>&1); do
    case $out in
      *"Could not get lock"*) [ $SECONDS -lt $deadline ] || { echo "$out" >&2; return 1; } ;;
      *) echo "$out" >&2; return 1 ;;
    esac
    [ $said = yes ] || echo "== waiting for the package lock another apt-get or dpkg holds" >&2
    said=yes
    sleep 5
  done
  [ -z "$out" ] || echo "$out" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq "$@" </dev/null >&2
}

need_packages() {
  local fuzzer=no missing=() word what package
  for word in "$@"; do
    if [ "$word" = --fuzzer-runtime ]; then
      fuzzer=yes
      continue
    fi
    what=${word%%:*}
    package=${word#*:}
    case $what in
      /*) [ -e "$what" ] && continue ;;
      *) command -v "$what" >/dev/null 2>&1 && continue ;;
    esac
    case " ${missing[*]-} " in *" $package "*) ;; *) missing+=("$package") ;; esac
  done
  if [ $fuzzer = yes ] && ! command -v clang++ >/dev/null 2>&1; then
    case " ${missing[*]-} " in *" clang "*) ;; *) missing+=(clang) ;; esac
  fi
  install_packages "${missing[@]}" || return 1

  if [ $fuzzer = yes ] && [ -z "$(fuzzer_runtime)" ]; then
    local major
    major=$(clang_major)
    if [ -z "$major" ]; then
      echo "need-packages: cannot tell the version of clang++, for libFuzzer's runtime" >&2
      return 1
    fi
    install_packages "libclang-rt-$major-dev" || return 1
    if [ -z "$(fuzzer_runtime)" ]; then
      echo "need-packages: libFuzzer's runtime for clang $major is still missing" >&2
      return 1
    fi
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  need_packages "$@"
fi
