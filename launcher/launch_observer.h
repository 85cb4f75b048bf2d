// What the launch stages tell a watcher about their probes and verdicts; the launcher sets no
// watcher, so each report costs it one pointer test.
#pragma once

#include "base/cstring.h"
#include "settings/jre_version.h"

namespace platform {
class RegisteredRuntimeList;
}

class CLaunchObserver {
 public:
  // A private-runtime folder probed for the runtime's marker.
  virtual void PrivateFolderProbed(const CString& folder, bool isRuntime) {
    (void)folder;
    (void)isRuntime;
  }
  // An installed runtime listed (position `listed` of `list`, the source numbered `source`) with
  // its verdicts: every one is reported, in range or not. `home` ends with a separator and is
  // empty when none could be read; `jvmLibrary` is empty when the home holds none.
  virtual void RuntimeListed(const platform::RegisteredRuntimeList& list, int source, int listed,
                             const JreVersion& version, bool inRange, const CString& home,
                             const CString& jvmLibrary) {
    (void)list;
    (void)source;
    (void)listed;
    (void)version;
    (void)inRange;
    (void)home;
    (void)jvmLibrary;
  }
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
