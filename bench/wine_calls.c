/* Where the registry search's time goes under Wine: the same Win32 calls that the launcher makes
 * for each registered runtime, each kind timed on its own over every subkey of the list key, and
 * beside them one bare round trip to the Wine server and two cheaper calls the search could have
 * used. Prints a Markdown table; the registry must already hold the runtimes.
 *
 *   wine_calls.exe <JVM library path below each home, e.g. bin\client\jvm.dll>
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define LIST_KEY "Software\\JavaSoft\\Java Runtime Environment"

static LARGE_INTEGER frequency;

static double Now(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

static void Row(const char* what, int calls, int runtimes, double seconds) {
  printf("| %s | %d | %.1f | %.1f | %.1f |\n", what, calls, seconds * 1000.0,
         seconds * 1e6 / (calls ? calls : 1), seconds * 1e6 / (runtimes ? runtimes : 1));
}

int main(int argc, char** argv) {
  const char* library = argc > 1 ? argv[1] : "bin\\client\\jvm.dll";
  QueryPerformanceFrequency(&frequency);

  HKEY list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LIST_KEY, 0, KEY_READ, &list) != ERROR_SUCCESS) {
    fprintf(stderr, "wine_calls: no list key\n");
    return 1;
  }
  DWORD count = 0;
  RegQueryInfoKeyA(list, NULL, NULL, NULL, &count, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  char(*names)[260] = calloc(count ? count : 1, 260);
  char(*paths)[600] = calloc(count ? count : 1, 600);
  char(*libraries)[600] = calloc(count ? count : 1, 600);
  int n = 0;

  double start = Now();
  for (DWORD index = 0;; ++index) {
    DWORD length = 260;
    if (RegEnumKeyExA(list, index, names[n], &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
      break;
    }
    if (++n == (int)count) break;
  }
  const double enumerate = Now() - start;

  for (int i = 0; i < n; ++i) snprintf(paths[i], 600, "%s\\%s", LIST_KEY, names[i]);
  HKEY* keys = calloc(n ? n : 1, sizeof(HKEY));
  start = Now();
  for (int i = 0; i < n; ++i) RegOpenKeyExA(HKEY_LOCAL_MACHINE, paths[i], 0, KEY_READ, &keys[i]);
  const double open = Now() - start;

  DWORD* sizes = calloc(n ? n : 1, sizeof(DWORD));
  start = Now();
  for (int i = 0; i < n; ++i) RegQueryValueExA(keys[i], "JavaHome", NULL, NULL, NULL, &sizes[i]);
  const double querySize = Now() - start;

  start = Now();
  for (int i = 0; i < n; ++i) {
    BYTE data[600];
    DWORD size = sizes[i] < sizeof data ? sizes[i] : sizeof data;
    RegQueryValueExA(keys[i], "JavaHome", NULL, NULL, data, &size);
    snprintf(libraries[i], 600, "%.*s\\%s", (int)strnlen((char*)data, size), (char*)data, library);
  }
  const double queryData = Now() - start;

  start = Now();
  for (int i = 0; i < n; ++i) RegCloseKey(keys[i]);
  const double close = Now() - start;

  int found = 0;
  start = Now();
  for (int i = 0; i < n; ++i) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(libraries[i], &data);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      ++found;
    }
  }
  const double find = Now() - start;

  /* For comparison only: what the launcher does not call. */
  start = Now();
  for (int i = 0; i < n; ++i) GetFileAttributesA(libraries[i]);
  const double attributes = Now() - start;

  start = Now();
  for (int i = 0; i < n; ++i) {
    HKEY key;
    if (RegOpenKeyExA(list, names[i], 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
  }
  const double relative = Now() - start;

  HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
  start = Now();
  for (int i = 0; i < n; ++i) WaitForSingleObject(event, 0);
  const double roundTrip = Now() - start;
  RegCloseKey(list);

  printf("Each kind of call timed alone over %d registered runtimes (%d with a JVM library).\n\n",
         n, found);
  printf("| call | calls | ms | us per call | us per runtime |\n");
  printf("|---|---:|---:|---:|---:|\n");
  Row("RegEnumKeyExA (the list)", n, n, enumerate);
  Row("RegOpenKeyExA from HKEY_LOCAL_MACHINE", n, n, open);
  Row("RegQueryValueExA, size", n, n, querySize);
  Row("RegQueryValueExA, data", n, n, queryData);
  Row("RegCloseKey", n, n, close);
  Row("FindFirstFileA + FindClose of the JVM library", n, n, find);
  Row("**the search's calls together**", 6 * n, n,
      enumerate + open + querySize + queryData + close + find);
  Row("not called: GetFileAttributesA", n, n, attributes);
  Row("not called: RegOpenKeyExA relative to the list key + RegCloseKey", n, n, relative);
  Row("one bare server round trip (WaitForSingleObject, 0)", n, n, roundTrip);
  return 0;
}
