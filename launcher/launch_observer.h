// What the launch stages tell a watcher about their probes and verdicts; the launcher sets no
// watcher, so each report costs it one pointer test.
#pragma once

#include "base/cstring.h"
#include "settings/jre_version.h"

// One installed runtime as the choice saw it.
struct RuntimeVerdict {
  int source = 0;      // the listing's source, in the order they are consulted
  int listed = 0;      // position in that source's listing
  CString place;       // where it was found: registry key and view, or JVM folder
  CString name;        // the name it is listed under
  JreVersion version;  // the name as a version
  CString home;        // with a separator; empty when none could be read
  CString jvmLibrary;  // the JVM library found in the home; empty when none
  bool inRange = false;
};

class CLaunchObserver {
 public:
  // A private-runtime folder probed for the runtime's marker.
  virtual void PrivateFolderProbed(const CString& folder, bool isRuntime) {
    (void)folder;
    (void)isRuntime;
  }
  // An installed runtime listed, with its verdicts; every one is reported, in range or not.
  virtual void RuntimeListed(const RuntimeVerdict& verdict) { (void)verdict; }
  // The runtime chosen from `source`: its listing position and the index of the preferred version
  // it matched (-1 when it was taken as the highest); `candidates` usable ones were in range.
  virtual void RuntimeChosen(int source, int listed, int preference, int candidates) {
    (void)source;
    (void)listed;
    (void)preference;
    (void)candidates;
  }

 protected:
  ~CLaunchObserver() = default;
};
