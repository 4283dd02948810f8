#!/bin/sh
# Installs a build of Zarvex below a prefix, and removes it again.
#
#   install.sh install BUILD PREFIX
#   install.sh uninstall PREFIX
#
# DESTDIR, when set, goes in front of every path (a staged install). The
# install keeps a list of every file it wrote and of every folder it had
# to create in PREFIX/share/zarvex/install_manifest.txt; uninstall
# removes exactly those files, and those folders once they are empty, so
# it works whatever became of the build folder in between.
set -eu

usage() {
    echo "usage: install.sh install BUILD PREFIX | install.sh uninstall PREFIX" >&2
    exit 2
}

absolute() {
    case "$1" in
        /*) ;;
        *) echo "install.sh: PREFIX must be an absolute path, not '$1'" >&2; exit 2 ;;
    esac
}

dest=${DESTDIR:-}

case "${1:-}" in
install)
    [ $# -eq 3 ] || usage
    build=$2 prefix=${3%/}
    absolute "$prefix/"
    manifest=$prefix/share/zarvex/install_manifest.txt
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    # A trial install into a scratch folder tells which files the real one
    # will write, so the folders that do not exist yet can be noted first.
    DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
    (cd "$work/stage" && find . ! -type d | sed 's|^\.||' | sort) > "$work/files"
    echo "$manifest" >> "$work/files"
    : > "$work/dirs"
    while IFS= read -r file; do
        dir=$(dirname "$file")
        while [ "$dir" != / ] && [ ! -d "$dest$dir" ]; do
            echo "$dir/" >> "$work/dirs"
            dir=$(dirname "$dir")
        done
    done < "$work/files"
    # Folders created by an earlier install stay listed.
    if [ -f "$dest$manifest" ]; then
        grep '/$' "$dest$manifest" >> "$work/dirs" || true
    fi

    DESTDIR="$dest" cmake --install "$build" --prefix "$prefix"
    # Deepest folders first, so that each is empty when its turn comes.
    { cat "$work/files"; sort -u -r "$work/dirs"; } > "$dest$manifest"
    echo "-- Installed: $dest$manifest (make uninstall PREFIX=$prefix removes it all)"
    ;;
uninstall)
    [ $# -eq 2 ] || usage
    prefix=${2%/}
    absolute "$prefix/"
    manifest=$prefix/share/zarvex/install_manifest.txt
    if [ ! -f "$dest$manifest" ]; then
        echo "install.sh: nothing to uninstall: $dest$manifest does not exist" >&2
        exit 1
    fi
    # Read on through the open file while the manifest itself is removed.
    while IFS= read -r path; do
        case "$path" in
            */) rmdir "$dest${path%/}" 2>/dev/null || true ;;
            *) if [ -e "$dest$path" ] || [ -L "$dest$path" ]; then
                   echo "-- Removing: $dest$path"
                   rm -f "$dest$path"
               fi ;;
        esac
    done < "$dest$manifest"
    ;;
*)
    usage
    ;;
esac
