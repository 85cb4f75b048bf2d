#!/usr/bin/env bash
# Lays out an install folder the way a vendor ships an application (the launcher renamed after
# the application, its settings file beside it, the application's jar in lib/) and runs it.
set -euo pipefail
build=${1:-build/linux}
here=$(cd "$(dirname "$0")" && pwd)
demo=build/demo

rm -rf "$demo"
mkdir -p "$demo/lib" "$demo/classes"
javac --release 11 -d "$demo/classes" "$here"/demo/src/demo/*.java
jar --create --file "$demo/lib/demo.jar" -C "$demo/classes" .
rm -rf "$demo/classes"
cp "$build/jlaunch" "$demo/demo"
# The splash bitmap is made here, not kept in the repository.
python3 "$here/make_splash_bmp.py" "$demo/splash.bmp"

# Written as a vendor writes it: paths from the launcher's own folder ($APPDIR), so the install
# can move, and a file of VM options each user may keep ($USERCONFIG), which wins over the
# vendor's. No "JRE Path": the launcher chooses among the runtimes installed on this machine.
cat >"$demo/demo.ini" <<'INI'
[Class Path]
Class Path=$APPDIR/lib/demo.jar

[Java Runtime Environment]
Main Class=demo.DemoApp
Virtual Machine Parameters=-Xmx128m "-Ddemo.greeting=hello world"
User Options File=$USERCONFIG/jlaunch-demo/demo.options
Minimum Version=11
Maximum Version=any
Preferred versions=

[Display]
Splash Screen=$APPDIR/splash.bmp
INI

# Where $USERCONFIG is for this user, as the launcher finds it.
config=${XDG_CONFIG_HOME:-}
case $config in /*) ;; *) config=${HOME:-}/.config ;; esac
user_options=${config%/}/jlaunch-demo/demo.options

echo "== Runtimes installed on this machine:"
for release in /usr/lib/jvm/*/release; do
  home=$(dirname "$release")
  [ -L "$home" ] && continue
  printf '   %-45s %s\n' "$home" "$(sed -n 's/^JAVA_VERSION="\(.*\)"/\1/p' "$release")"
done
echo "== Settings ($demo/demo.ini):"
sed 's/^/   /' "$demo/demo.ini"
if [ -f "$user_options" ]; then
  echo "== This user's options ($user_options), after the vendor's:"
  sed 's/^/   /' "$user_options"
else
  echo "== This user's options would be read from $user_options (not there: none)."
  echo "   One VM option a line, e.g. -Xmx512m or -Ddemo.greeting=hi; the application learns"
  echo "   the path from the property jlaunch.userOptionsFile."
fi
if [ -n "${DISPLAY:-}" ]; then
  echo "== A display is present: the splash shows until main returns, then a small window opens."
else
  echo "== No display: no splash window and no application window this time."
fi
echo "== Running: $demo/demo first \"two words\" \"naïve café\""
echo
set +e
"$demo/demo" first "two words" "naïve café"
code=$?
set -e
echo
echo "== Exit code: $code"
exit $code
