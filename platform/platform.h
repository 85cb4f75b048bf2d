// Everything the launcher needs from the operating system, and nothing else. The portable code
// calls only what is declared here; platform/posix and platform/win32 each define all of it, and
// the build picks one. Names are chosen so that they do not collide with the macros of windows.h.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/cstring.h"
#include "base/string_array.h"

namespace platform {

using WindowHandle = void*;
using LibraryHandle = void*;

// ---- Per-OS constants -------------------------------------------------------------------------

// The directory separator of paths and JRE homes.
extern const char kPathSeparator;
// The separator between the entries of a class path.
extern const char kPathListSeparator;

// How the settings file's path is derived from the executable's path.
enum class SettingsNameRule {
  kLastDotOfPath,      // cut after the last "." anywhere in the path; no "." means no settings
  kLastDotOfFileName,  // cut after the last "." of the file name; none means ".ini" is appended
};
extern const SettingsNameRule kSettingsNameRule;

// Relative names inside a JRE home, each list ending with a null pointer. A folder is a private JRE
// when any of the marker names exists in it; the JVM library is the first of its names that exists.
extern const char* const kJavaMarkerNames[];
extern const char* const kJvmLibraryNames[];
// The subfolder of the executable's folder probed second for a private JRE ("jre" + separator).
extern const char kPrivateJreFolder[];
// The subfolder of an installed runtime's folder that is its home when the folder itself holds no
// JVM library ("jre/" on POSIX, for a JDK 8); empty where the system records the home itself.
extern const char kInstalledJdkRuntimeFolder[];

// ---- Process services -------------------------------------------------------------------------

// Makes the thread's text handling follow the system's default locale.
void SetDefaultThreadLocale();
// Result codes follow the COM convention: negative means failure.
long InitializeCom();
void UninitializeCom();
// The default-window-procedure call and the common controls; results are ignored by design.
void InitializeCommonControls();
long InitializeWindowModule();
void TerminateWindowModule();

// ---- Command line -----------------------------------------------------------------------------

// Either gives the whole process command line as one text, program name included (returns true),
// or the arguments already split by the shell, without the program name (returns false).
bool ReadCommandLine(CString& wholeLine, CStringArray& arguments);

// ---- Files ------------------------------------------------------------------------------------

// The full path of the running executable. Never cut: a longer path is read again into a larger
// buffer. On failure returns false with the system's error code.
bool GetExecutablePath(CString& path, long& error);

// Reads one value from an INI file the way GetPrivateProfileStringA does with an empty default:
// copies at most size-1 bytes plus a terminating zero into `buffer` and returns the number copied
// (size-1 when the value was cut). Absent file, section or key give 0 and an empty text.
unsigned long ReadProfileString(const char* file, const char* section, const char* key,
                                char* buffer, unsigned long size);

// Whether a directory entry of exactly this path exists (a folder counts as well as a file).
bool FileExists(const char* path);

// The names of a folder's entries, "." and ".." left out, in the file system's order; `folder` is
// a path ending in a separator, or empty for the current folder. False when it cannot be read.
bool ListFolderFiles(const char* folder, CStringArray& names);

// The whole content of a file, byte for byte. False when it cannot be opened or read (a folder
// included), and `bytes` then holds no meaning.
bool ReadFileBytes(const char* path, std::string& bytes);

// ---- The user's folders, environment and memory -------------------------------------------

// The user's own folders, where an application keeps what belongs to one user.
enum class UserFolder {
  kConfig,  // settings that roam with the user
  kData,    // data kept on this machine
  kCache,   // what can be made again
  kHome,    // the profile folder itself
};

// The folder as this system places it for the current user (the environment first, as the
// system's own conventions say). False, nothing reported, when it cannot be had.
bool GetUserFolder(UserFolder folder, CString& path);

// The environment variable `name`, in the launcher's text encoding. False when it is not set
// (an empty variable is set).
bool ReadEnvironmentVariable(const char* name, CString& value);

// The machine's physical memory in bytes. False when the system does not tell.
bool GetPhysicalMemorySize(unsigned long long& bytes);

// UTF-8 text (a file the application writes) as the launcher's other settings text: the ANSI
// code page on Windows, unchanged on POSIX. False when a character has no equivalent there.
bool ConvertUtf8ToNative(const std::string& utf8, CString& native);
// ---- Start-up cache files ----------------------------------------------------------------------

// What the start-up cache tells of a file: its size and its last change, in nanoseconds since
// 1970 on every system, and whether it is a folder.
struct FileStamp {
  long long size = 0;
  long long time = 0;
  bool isFolder = false;
};
// False when the entry does not exist or cannot be examined.
bool ReadFileStamp(const char* path, FileStamp& stamp);
// The present time in the unit of FileStamp::time.
long long CurrentFileTime();
// At most `count` bytes from the start of a file; false when it cannot be opened or read.
bool ReadFileStart(const char* path, size_t count, std::string& bytes);
// Makes the folder and its missing parents (private to the user where they are new). True only
// when it is then a folder the current user owns and others cannot write to.
bool PrepareOwnFolder(const char* path);
// Takes the exclusive lock of a lock file (made when missing) without waiting; the lock is held
// until the process ends. False when another process holds it or the file cannot be made.
bool HoldFileLock(const char* path);
// Moves a file to a name, replacing a file of that name; both in one folder.
bool MoveFileOver(const char* from, const char* to);
// Removes a file, read-only or not; false when it is still there afterwards.
bool RemoveFile(const char* path);
// Makes or replaces a file with these bytes.
bool WriteFileBytes(const char* path, const std::string& bytes);
// Sets a file's last change to now.
bool TouchFile(const char* path);

// ---- Libraries --------------------------------------------------------------------------------

// Loads a library by the path given. On failure returns null with the system's error code and,
// where the platform's loader gives one, its own reason as text (else empty).
LibraryHandle OpenLibrary(const char* path, long& error, CString& reason);
// Looks up an exported symbol; on failure returns null with the system's error code.
void* FindLibrarySymbol(LibraryHandle library, const char* name, long& error);

// ---- The VM's output --------------------------------------------------------------------------

// Writes what the VM prints to `stream`, the stream it named, exactly as the VM would have; the
// stream belongs to the C library the VM uses, which on Windows need not be the launcher's.
int PassOnVmOutput(FILE* stream, const char* format, va_list args);
// Formats what the VM prints into `buffer` of `size` bytes (cut, always ended by a zero when size
// is not 0) and returns the length written, or a negative number on failure.
int FormatVmOutput(char* buffer, int size, const char* format, va_list args);

// ---- The launch log ---------------------------------------------------------------------------

// Appends `length` bytes to the file, creating it and the folders above it that are missing; the
// bytes are handed to the system before it returns. False when any of that fails.
bool AppendToFile(const char* path, const char* bytes, int length);
// The local date and time, "YYYY-MM-DD hh:mm:ss" (with the offset from UTC where told).
CString LocalTimeText();

// ---- Error reports ----------------------------------------------------------------------------

// Puts an error text in front of the user, owned by `owner` when it is not null, with no caption of
// the launcher's own and an error icon; returns when the user has dismissed it.
void ShowErrorBox(WindowHandle owner, const CString& text);

// Where ShowErrorBox puts the text. The entry point chooses once, before the launch: a console
// executable writes the text to standard error, ending in one line feed, and shows no box, since
// its caller (often a script) reads that stream and cannot answer a box.
enum class ErrorOutput { kErrorBox, kStandardError };
// Writes a text to standard error, ending in one line feed, whatever the ErrorOutput: for notes
// that are no failure of the launch.
void WriteStandardError(const CString& text);
void SetErrorOutput(ErrorOutput output);
// Whether ShowErrorBox puts a box on the screen (not only on standard error): a graphical
// flavour, and on POSIX a display to show it on.
bool ErrorBoxesShown();

// ---- Registered runtimes ----------------------------------------------------------------------

// The runtimes the system has registered, in listing order. A platform may have several sources,
// tried in order until one yields a usable runtime (Windows: the registry key of Java 8 and
// earlier, then the two keys of later releases as one source). The list stays open for the
// object's life, like a registry key held open.
class RegisteredRuntimeList {
 public:
  static int SourceCount();

  explicit RegisteredRuntimeList(int source);
  ~RegisteredRuntimeList();
  RegisteredRuntimeList(const RegisteredRuntimeList&) = delete;
  RegisteredRuntimeList& operator=(const RegisteredRuntimeList&) = delete;

  // The version names of the registered runtimes, in listing order.
  const CStringArray& Names() const { return names_; }
  // The home folder recorded for names_[index], as stored (no separator added). False when it
  // cannot be read.
  bool ReadHome(int index, CString& home) const;
  // Where names_[index] was found, for the diagnostic tool: the registry key and view, or the JVM
  // folder.
  CString DescribePlace(int index) const;

 private:
  // What each side keeps to answer ReadHome: defined by the side alone (the registry key it
  // holds open on Windows, the homes the listing already told on POSIX).
  struct State;
  State* state_ = nullptr;
  CStringArray names_;
};

// Makes the lists read the runtimes an executable of `bits` bits sees (Windows: that registry
// view; 0, the default, is the process's own). For the diagnostic tool; POSIX has one view.
void SetRuntimeListingBits(int bits);

// ---- Desktop integration ------------------------------------------------------------------------

// The current folder, as a full path without a trailing separator (a root keeps its own). False
// when it cannot be had.
bool GetCurrentFolder(CString& folder);
// Makes `folder` the current folder; false with the system's error code when it cannot.
bool SetCurrentFolder(const char* folder, long& error);
// The process's explicit taskbar identity (Windows: its AppUserModelID); nothing where there is
// none. Must come before the first window.
void SetTaskbarIdentity(const CString& id);
// Starts this executable again as a new process with the command line it was given, in `folder`,
// with `name`=`value` added to its environment. False when it could not be started.
bool StartSameExecutable(const char* folder, const char* name, const char* value);
// The process's identifier, and leave for it to take the foreground from this process (Windows:
// AllowSetForegroundWindow; nothing on POSIX, where the window manager decides).
unsigned long CurrentProcessId();
void AllowForegroundTo(unsigned long processId);
// Ends the process at once with `code`, from any thread.
[[noreturn]] void EndProcess(int code);
// Brings this process's first visible top-level window to the front; false when it has none.
bool BringApplicationWindowToFront();

// A native text (the ANSI code page on Windows; bytes as given on POSIX) in UTF-8.
std::string NativeToUtf8(const CString& text);
// Lets the calling thread sleep.
void SleepMilliseconds(long ms);

// ---- Single instance ----------------------------------------------------------------------------

// The name of one application for this user and session, owned by one process at a time
// (Windows: a named mutex and a named pipe, the user's SID in their names; POSIX: a lock file and
// a Unix socket in $XDG_RUNTIME_DIR, else an abstract socket with the uid in its name). The name
// is freed when its owner ends, however it ends. A channel is one end of a byte stream between
// the owner and a later launch; each side defines what it holds.
struct InstanceChannel;
enum class InstanceClaim {
  kOwner,   // this process owns the name; `listener` accepts later launches
  kTaken,   // another process owns it
  kFailed,  // the system refused (then the launch goes on as if the name were unused)
};
InstanceClaim ClaimInstanceName(const char* name, InstanceChannel*& listener);
// Waits for the next later launch to connect; null once the name is released or on failure.
InstanceChannel* AcceptInstanceConnection(InstanceChannel* listener);
// Connects to the owner of `name` once; null when it cannot be reached now (it may be starting
// or ending: the caller claims and connects again until its time is up).
InstanceChannel* ConnectInstance(const char* name);
// Writes or reads exactly `size` bytes, waiting at most `timeoutMs`; false on failure, end of
// stream or time out.
bool WriteChannel(InstanceChannel* channel, const void* data, size_t size, long timeoutMs);
bool ReadChannel(InstanceChannel* channel, void* data, size_t size, long timeoutMs);
void CloseChannel(InstanceChannel* channel);
// Frees the name at once (a restart's new process is to own it): the listener's accept ends. The
// listener itself is never freed, since its thread may still hold it.
void ReleaseInstanceName(InstanceChannel* listener);

// ---- Threads ------------------------------------------------------------------------------------

// Starts a thread that runs `body(argument)` and is never joined; false when none could start.
bool StartDetachedThread(void (*body)(void*), void* argument);

// A lock with one condition, for state that threads hand over. Wait may be used by one thread
// at a time only (Windows builds it on an auto-reset event). Never destroyed while in use.
class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
  void Enter();
  void Leave();
  // Leaves, waits until Notify is called, enters again; returns early at times, like every
  // condition wait, so callers test their condition in a loop.
  void Wait();
  void Notify();

 private:
  struct State;
  State* state_;
};

}  // namespace platform
