# Sourced by deps.sh and build-qt.sh: Debian's source packages, fetched through a private source
# list and list folder, so the machine's own apt configuration and lists stay as they are.

# debian_source WORK NAME: downloads the current source package NAME into WORK/download unless a
# copy is there, and prints its .dsc.
debian_source() {
    ds_work=$1 ds_name=$2
    ds_dsc=$(ls "$ds_work"/download/"$ds_name"_*.dsc 2>/dev/null | head -n 1)
    if [ -z "$ds_dsc" ]; then
        ds_apt=$ds_work/apt
        mkdir -p "$ds_apt/sources" "$ds_apt/lists/partial" "$ds_apt/cache/archives/partial" "$ds_work/download"
        [ -f /etc/apt/sources.list.d/debian.sources ] || {
            echo "debian-source.sh: /etc/apt/sources.list.d/debian.sources is missing" >&2
            return 1
        }
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$ds_apt/sources/debian.sources"
        set -- -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$ds_apt/sources" \
            -o Dir::State::Lists="$ds_apt/lists" -o Dir::Cache="$ds_apt/cache" -o Debug::NoLocking=1
        apt-get "$@" update >&2 || return 1
        (cd "$ds_work/download" && apt-get "$@" source --download-only "$ds_name" >&2) || return 1
        ds_dsc=$(ls "$ds_work"/download/"$ds_name"_*.dsc | head -n 1)
    fi
    echo "$ds_dsc"
}
