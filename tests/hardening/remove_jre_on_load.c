/* Preloaded into the launcher: removes a JRE folder at the moment the JVM library is about to be
 * loaded, i.e. after the launcher found it there. The folder is named by JLAUNCH_REMOVE_JRE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int remove_entry(const char* path, const struct stat* info, int flag, struct FTW* ftw) {
  (void)info;
  (void)flag;
  (void)ftw;
  return remove(path);
}

void* dlopen(const char* file, int mode) {
  static void* (*real_dlopen)(const char*, int);
  if (!real_dlopen) real_dlopen = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  const char* folder = getenv("JLAUNCH_REMOVE_JRE");
  if (folder && file && strncmp(file, folder, strlen(folder)) == 0) {
    nftw(folder, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  return real_dlopen(file, mode);
}
