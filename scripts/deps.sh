# Shared by the run and test scripts: makes sure the Debian packages of the build are present.
# Installs them when it can (root, or sudo without a password); otherwise prints the exact command.
KV_PACKAGES="cmake ninja-build g++ pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev libfftw3-dev console-setup-linux xvfb xauth xdotool dpkg-dev file man-db desktop-file-utils libcairo2-dev poppler-utils libcups2-dev cups-daemon cups-client sox python3-numpy librsvg2-bin libsndfile1-dev"

kv_ensure_packages() {
    local missing=()
    for p in $KV_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "kv520: installing build packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo="sudo"
        else
            echo "kv520: please run:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
            return 1
        fi
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
