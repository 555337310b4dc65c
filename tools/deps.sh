# Shared by ./play and ./test: the Debian packages the game builds and runs with, and a check
# that installs whatever is missing (as root) or prints the exact command (otherwise).
WHEELIE_PACKAGES="cmake ninja-build g++ pkg-config libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev
libopenal-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libtweeny-dev libcli11-dev
libgtest-dev libgmock-dev libbenchmark-dev libstb-dev librapidcheck-dev fonts-dejavu-core
libcpp-httplib-dev libpqxx-dev libssl-dev libcurl4-openssl-dev"
# Only needed for the screenshot tests and the leaderboard's PostgreSQL tests; their absence
# skips those tests.
WHEELIE_OPTIONAL_PACKAGES="xvfb xauth postgresql"

wheelie_missing_packages() {
    local missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    echo "$missing"
}

wheelie_install_packages() {
    local missing
    missing=$(wheelie_missing_packages $WHEELIE_PACKAGES $WHEELIE_OPTIONAL_PACKAGES)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq || return 1
        apt-get install -y -qq --no-install-recommends $missing || return 1
    else
        local required
        required=$(wheelie_missing_packages $WHEELIE_PACKAGES)
        if [ -n "$required" ]; then
            echo "Missing packages:$required"
            echo "Install them with:  sudo apt-get install -y$missing"
            return 1
        fi
        echo "Optional packages missing (screenshot and PostgreSQL tests will be skipped):$missing"
    fi
}

# Configures (once) and builds a tree. Usage: wheelie_build DIR [cmake options...]
wheelie_build() {
    local dir=$1
    shift
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$WHEELIE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null || return 1
    fi
    cmake --build "$dir" -j "$jobs" || return 1
}
