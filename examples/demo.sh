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

# No "JRE Path": the launcher chooses among the runtimes installed on this machine.
cat >"$demo/demo.ini" <<INI
[Class Path]
Class Path=$PWD/$demo/lib/demo.jar

[Java Runtime Environment]
Main Class=demo.DemoApp
Virtual Machine Parameters=-Xmx128m "-Ddemo.greeting=hello world"
Minimum Version=11
Maximum Version=any
Preferred versions=

[Display]
Splash Screen=$PWD/$demo/splash.bmp
INI

echo "== Runtimes installed on this machine:"
for release in /usr/lib/jvm/*/release; do
  home=$(dirname "$release")
  [ -L "$home" ] && continue
  printf '   %-45s %s\n' "$home" "$(sed -n 's/^JAVA_VERSION="\(.*\)"/\1/p' "$release")"
done
echo "== Settings ($demo/demo.ini):"
sed 's/^/   /' "$demo/demo.ini"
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
