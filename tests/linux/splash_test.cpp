// The splash window of the Linux launcher, seen on a real X server: the launcher runs a Java main
// that waits on files in its folder, and the tests read the screen at each stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/bmp_reader.h"
#include "platform/posix/x11.h"
#include "support/x_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kBitmapWidth = 400;
constexpr int kBitmapHeight = 300;

// Polls until `condition` holds. The bound only keeps a broken launch from hanging the run, unless
// a test gives one of its own.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 60000) {
  for (int i = 0; i < limitMs / 20; ++i) {
    if (condition()) return true;
    usleep(20000);
  }
  return condition();
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A pattern that shows any shift, mirror or cut of the picture.
uint32_t PatternPixel(int x, int y) {
  return (static_cast<uint32_t>(x * 5 & 0xFF) << 16) | (static_cast<uint32_t>(y * 3 & 0xFF) << 8) |
         static_cast<uint32_t>((x + 2 * y) & 0xFF);
}

// A 24-bit bottom-up BMP file of the pattern.
std::string PatternBmp(int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string data(static_cast<size_t>(54 + stride * height), '\0');
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(value >> (8 * i));
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, static_cast<uint32_t>(data.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  data[26] = 1;
  data[28] = 24;
  for (int y = 0; y < height; ++y) {
    const size_t row = 54 + static_cast<size_t>(stride) * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = PatternPixel(x, y);
      data[row + x * 3] = static_cast<char>(rgb);
      data[row + x * 3 + 1] = static_cast<char>(rgb >> 8);
      data[row + x * 3 + 2] = static_cast<char>(rgb >> 16);
    }
  }
  return data;
}

struct ShownWindow {
  unsigned long id;
  int x, y, width, height;
};

// The windows looked at belong to another process and may be gone by the time a request about
// them arrives; such a window is simply not counted.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// What the test sees on the display, read through the launcher's own libX11 binding.
class Screen {
 public:
  bool Open(const std::string& name) {
    x_ = platform::posix::LoadX11();
    if (!x_) return false;
    x_->setErrorHandler(&IgnoreXErrors);
    display_ = x_->openDisplay(name.c_str());
    return display_ != nullptr;
  }

  ~Screen() {
    if (display_) x_->closeDisplay(display_);
  }

  Window Root() const { return x_->rootWindow(display_, x_->defaultScreen(display_)); }

  // The viewable override-redirect windows on the root: splash windows and nothing else here.
  std::vector<ShownWindow> Splashes() const { return TopLevel(true); }
  // The viewable managed windows on the root: the application's frames (there is no window
  // manager to frame them).
  std::vector<ShownWindow> Frames() const { return TopLevel(false); }

  // Pixels of the screen at (left, top) that differ from the picture.
  int CountMismatches(int left, int top, const bmp::Bitmap& expected) const {
    XImage* image = x_->getImage(display_, Root(), left, top, static_cast<unsigned>(expected.width),
                                 static_cast<unsigned>(expected.height), AllPlanes, ZPixmap);
    if (!image) return expected.width * expected.height;
    int mismatches = 0;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const uint32_t want = expected.pixels[static_cast<size_t>(y * expected.width + x)];
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != want) ++mismatches;
      }
    }
    XDestroyImage(image);
    return mismatches;
  }

 private:
  std::vector<ShownWindow> TopLevel(bool overrideRedirect) const {
    std::vector<ShownWindow> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!x_->queryTree(display_, Root(), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (children[i] == cover_) continue;
      if (!x_->getWindowAttributes(display_, children[i], &attributes)) continue;
      if (attributes.map_state != IsViewable ||
          (attributes.override_redirect != 0) != overrideRedirect) {
        continue;
      }
      found.push_back(
          {children[i], attributes.x, attributes.y, attributes.width, attributes.height});
    }
    if (children) x_->free(children);
    return found;
  }

 public:
  // Whether the screen at (left, top) shows the whole pattern; counts the pixels that differ.
  int CountPatternMismatches(int left, int top, int width, int height) const {
    XImage* image = x_->getImage(display_, Root(), left, top, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return width * height;
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != PatternPixel(x, y)) ++mismatches;
      }
    }
    XDestroyImage(image);
    return mismatches;
  }

  // Puts a window of our own over the area and takes it away again, so that what was below must
  // be painted anew.
  void CoverAndUncover(int left, int top, int width, int height) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x00FF00;
    cover_ = x_->createWindow(display_, Root(), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    x_->mapRaised(display_, cover_);
    x_->sync(display_, False);
    covered_ = WaitUntil([&] { return CountPatternMismatches(left, top, width, height) > 0; });
    x_->destroyWindow(display_, cover_);
    x_->sync(display_, False);
    cover_ = 0;
  }
  bool WasCovered() const { return covered_; }

  // The events that some client has asked for on the root window.
  long RootEventMasks() const {
    XWindowAttributes attributes;
    if (!x_->getWindowAttributes(display_, Root(), &attributes)) return 0;
    return attributes.all_event_masks;
  }

  // Maps a managed top-level window as a window manager frames a client: the frame, `depth`
  // windows nested in it, the innermost carrying _NET_WM_PID `pid` (depth 0: the frame itself).
  void MapFramedClient(pid_t pid, int depth) {
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = 0x0000FF;
    const Window frame = x_->createWindow(display_, Root(), 20, 20, 300, 200, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWBackPixel, &attributes);
    Window client = frame;
    for (int level = 0; level < depth; ++level) {
      client = x_->createWindow(display_, client, 0, 0, 300, 200, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel, &attributes);
      x_->mapRaised(display_, client);
    }
    const long value = pid;
    x_->changeProperty(display_, client, x_->internAtom(display_, "_NET_WM_PID", False),
                       XA_CARDINAL, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&value), 1);
    x_->mapRaised(display_, frame);
    x_->sync(display_, False);
  }

  // Maps and destroys `count` top-level windows of this client, one after another, so that a
  // watcher of the root window has events to read.
  void MapPassingWindows(int count) {
    XSetWindowAttributes attributes = {};
    for (int i = 0; i < count; ++i) {
      const Window id = x_->createWindow(display_, Root(), 0, 0, 10, 10, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, 0, &attributes);
      x_->mapRaised(display_, id);
      x_->destroyWindow(display_, id);
    }
    x_->sync(display_, False);
  }

 private:
  const platform::posix::X11Functions* x_ = nullptr;
  Display* display_ = nullptr;
  Window cover_ = 0;
  bool covered_ = false;
};

// One launch of a copy of the launcher in a folder of its own, with its settings file beside it.
class Launch {
 public:
  Launch() {
    char pattern[] = "/tmp/jlaunch-splash-XXXXXX";
    folder_ = mkdtemp(pattern);
    fs::create_directory(folder_ / "bin");
  }

  ~Launch() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  const fs::path& Folder() const { return folder_; }
  fs::path Bitmap() const { return folder_ / "splash.bmp"; }

  // `display` empty runs without DISPLAY. PATH holds only the launch's own bin folder, so no real
  // dialog program can start and wait for a user. `workingFolder` empty keeps the test's own.
  void Start(const std::string& settings, const std::string& display,
             const std::vector<std::string>& extraArguments = {},
             const std::string& workingFolder = "") {
    WriteFile(folder_ / "app.ini", settings);
    fs::copy_file(JLAUNCH_EXE, folder_ / "app");
    std::vector<std::string> argv = {(folder_ / "app").string(), folder_.string()};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    std::vector<std::string> environment = {"PATH=" + (folder_ / "bin").string()};
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    pid_ = Spawn(argv, environment, (folder_ / "out.txt").string(), (folder_ / "err.txt").string(),
                 workingFolder);
    ASSERT_GT(pid_, 0);
  }

  // Leaves an ended process unreaped, so that ExitCode still reads its status.
  bool Running() const {
    siginfo_t info = {};
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  pid_t Pid() const { return pid_; }

  // The sockets the launcher's process holds open (its X connection is one).
  int OpenSockets() const {
    int sockets = 0;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
      const fs::path target = fs::read_symlink(entry.path(), error);
      if (!error && target.string().rfind("socket:", 0) == 0) ++sockets;
    }
    return sockets;
  }

  // Waits for the main class to announce itself; false when the launcher ended first.
  bool MainStarted() {
    return WaitUntil([&] { return fs::exists(folder_ / "main-started") || !Running(); }) &&
           fs::exists(folder_ / "main-started");
  }

  void Release(const char* gate) { WriteFile(folder_ / gate, ""); }

  int ExitCode() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
  }

  std::string Err() const { return ReadFile(folder_ / "err.txt"); }
  std::string Out() const { return ReadFile(folder_ / "out.txt"); }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

// `wait` is the "Splash Screen Wait" line's value; empty leaves the line out.
std::string Settings(const std::string& mainClass, const std::string& splash,
                     const std::string& wait = "") {
  std::string text = "[Class Path]\nClass Path=" JLAUNCH_TEST_CLASSES "\n";
  text += "[Java Runtime Environment]\n";
  if (!mainClass.empty()) text += "Main Class=" + mainClass + "\n";
  text += "[Display]\nSplash Screen=" + splash + "\n";
  if (!wait.empty()) text += "Splash Screen Wait=" + wait + "\n";
  return text;
}

class SplashTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(screen_.Open(server_.Name()));
  }

  Xvfb server_;
  Screen screen_;
};

constexpr int kLeft = (kScreenWidth - kBitmapWidth) / 2;
constexpr int kTop = (kScreenHeight - kBitmapHeight) / 2;

TEST_F(SplashTest, ShowsTheBitmapCentredUntilMainReturns) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  launch.Start(Settings("fixture.app.SplashGate", launch.Bitmap().string()), server_.Name());
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();

  const std::vector<ShownWindow> shown = screen_.Splashes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, kLeft);
  EXPECT_EQ(shown[0].y, kTop);
  EXPECT_EQ(shown[0].width, kBitmapWidth);
  EXPECT_EQ(shown[0].height, kBitmapHeight);
  EXPECT_EQ(screen_.CountPatternMismatches(kLeft, kTop, kBitmapWidth, kBitmapHeight), 0);

  // Once main has returned the splash goes, while the worker thread still keeps the VM alive.
  launch.Release("release-main");
  EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }));
  EXPECT_TRUE(launch.Running());
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
  EXPECT_EQ(launch.Out(), "main done\nworker done\n");
}

// "$APPDIR" names the launcher's folder, whatever the current folder (the test's own here).
TEST_F(SplashTest, AppDirInTheBitmapPathIsTheLaunchersFolder) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  ASSERT_NE(fs::current_path(), launch.Folder());
  launch.Start(Settings("fixture.app.SplashGate", "$APPDIR/splash.bmp"), server_.Name());
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();
  EXPECT_EQ(screen_.Splashes().size(), 1u);
  launch.Release("release-main");
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
}

enum class BitmapFile { kNone, kGood, kMissing, kCut };

// The DISPLAY of a case: none, the test's own server, or one where no server listens.
enum class DisplayKind { kNone, kServer, kNoServer };

struct NoWindowCase {
  const char* name;
  BitmapFile bitmap;
  const char* argument;
  DisplayKind display;
};

void PrintTo(const NoWindowCase& c, std::ostream* out) { *out << c.name; }

class SplashAbsentTest : public SplashTest, public testing::WithParamInterface<NoWindowCase> {};

// The launch goes on without a window and without a word about it.
TEST_P(SplashAbsentTest, MainRunsWithoutWindowOrMessage) {
  const NoWindowCase& c = GetParam();
  Launch launch;
  const std::string bmp = PatternBmp(kBitmapWidth, kBitmapHeight);
  // A missing file is named but never written.
  const std::string splash = c.bitmap == BitmapFile::kNone ? "" : launch.Bitmap().string();
  if (c.bitmap == BitmapFile::kGood) WriteFile(launch.Bitmap(), bmp);
  if (c.bitmap == BitmapFile::kCut) WriteFile(launch.Bitmap(), bmp.substr(0, 4000));
  std::vector<std::string> arguments;
  if (*c.argument) arguments.push_back(c.argument);
  const std::string display = c.display == DisplayKind::kServer     ? server_.Name()
                              : c.display == DisplayKind::kNoServer ? ":65000"
                                                                    : "";
  launch.Start(Settings("fixture.app.SplashGate", splash), display, arguments);
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();

  EXPECT_TRUE(screen_.Splashes().empty());
  launch.Release("release-main");
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
  EXPECT_EQ(launch.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashAbsentTest,
    testing::Values(
        NoWindowCase{"DashSwitch", BitmapFile::kGood, "-nosplash", DisplayKind::kServer},
        NoWindowCase{"SlashSwitch", BitmapFile::kGood, "/nosplash", DisplayKind::kServer},
        NoWindowCase{"EmptySetting", BitmapFile::kNone, "", DisplayKind::kServer},
        NoWindowCase{"MissingFile", BitmapFile::kMissing, "", DisplayKind::kServer},
        NoWindowCase{"CutFile", BitmapFile::kCut, "", DisplayKind::kServer},
        NoWindowCase{"NoDisplay", BitmapFile::kGood, "", DisplayKind::kNone},
        NoWindowCase{"NoServer", BitmapFile::kGood, "", DisplayKind::kNoServer}),
    [](const testing::TestParamInfo<NoWindowCase>& info) { return std::string(info.param.name); });

// A bitmap that cannot be read gives no window; with a wait there is then nothing to watch for, so
// the launcher neither follows the root window nor keeps its connection to the display.
TEST_F(SplashTest, UnreadableBitmapWithAWaitLeavesTheDisplayAlone) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight).substr(0, 4000));
  launch.Start(Settings("fixture.app.SplashGate", launch.Bitmap().string(), "30"), server_.Name());
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();
  EXPECT_TRUE(screen_.Splashes().empty());
  EXPECT_EQ(screen_.RootEventMasks() & SubstructureNotifyMask, 0);
  EXPECT_EQ(launch.OpenSockets(), 0);
  launch.Release("release-main");
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
  EXPECT_EQ(launch.Err(), "");
}

// A dialog program `name` in the launch's bin folder (the only folder on its PATH) that writes its
// arguments, one a line, to <name>.args and waits until a file "dismiss" appears.
void InstallFakeDialog(const Launch& launch, const std::string& name) {
  const fs::path program = launch.Folder() / "bin" / name;
  const std::string folder = launch.Folder().string();
  WriteFile(program,
            "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done"
            " > '" +
                folder + "/" + name + ".tmp'\nmv '" + folder + "/" + name + ".tmp' '" + folder +
                "/" + name + ".args'\nwhile [ ! -e '" + folder +
                "/dismiss' ]; do sleep 0.02; done\n");
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::stringstream text(ReadFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// A settings error while the splash is up: the dialog is attached to the splash window, which stays
// (and is repainted by the dialog's wait) until the dialog is dismissed.
// The same with "Splash Screen Wait", where the splash has a thread of its own that paints it.
class SplashErrorTest : public SplashTest, public testing::WithParamInterface<const char*> {};

TEST_P(SplashErrorTest, ErrorDialogIsOwnedBySplashAndKeepsItPainted) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  InstallFakeDialog(launch, "zenity");
  launch.Start(Settings("", launch.Bitmap().string(), GetParam()), server_.Name());

  ASSERT_TRUE(WaitUntil([&] { return fs::exists(launch.Folder() / "zenity.args"); }))
      << launch.Err();
  const std::vector<std::string> args = ReadLines(launch.Folder() / "zenity.args");
  const std::vector<ShownWindow> shown = screen_.Splashes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(std::find(args.begin(), args.end(), "--attach=" + std::to_string(shown[0].id)),
            args.end());
  // The same text went to standard error.
  const std::string err = launch.Err();
  ASSERT_FALSE(err.empty());
  EXPECT_NE(std::find(args.begin(), args.end(), "--text=" + err.substr(0, err.size() - 1)),
            args.end());

  screen_.CoverAndUncover(kLeft, kTop, kBitmapWidth, kBitmapHeight);
  EXPECT_TRUE(screen_.WasCovered());
  EXPECT_TRUE(WaitUntil([&] {
    return screen_.CountPatternMismatches(kLeft, kTop, kBitmapWidth, kBitmapHeight) == 0;
  }));

  launch.Release("dismiss");
  EXPECT_EQ(launch.ExitCode(), -1);
  EXPECT_TRUE(screen_.Splashes().empty());
}

// xmessage cannot be made transient for a window: the splash is taken off the screen while the
// message is up, so that the message is not hidden beneath it.
TEST_P(SplashErrorTest, UnattachableDialogIsNotBeneathTheSplash) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  InstallFakeDialog(launch, "xmessage");
  launch.Start(Settings("", launch.Bitmap().string(), GetParam()), server_.Name());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(launch.Folder() / "xmessage.args"); }))
      << launch.Err();
  EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }, 2000));
  launch.Release("dismiss");
  EXPECT_EQ(launch.ExitCode(), -1);
  EXPECT_NE(launch.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SplashErrorTest, testing::Values("", "30"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param ? "WithWait" : "WithoutWait");
                         });

struct DialogCase {
  const char* program;
  // The arguments that make it transient for the splash window; "ID" stands for the window's id.
  std::vector<std::string> attach;
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.program; }

class SplashDialogTest : public SplashTest, public testing::WithParamInterface<DialogCase> {};

// Whichever dialog program reports the error, it is attached to the splash window by its X id.
TEST_P(SplashDialogTest, DialogIsAttachedToTheSplashWindow) {
  const DialogCase& c = GetParam();
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  InstallFakeDialog(launch, c.program);
  launch.Start(Settings("", launch.Bitmap().string()), server_.Name());
  const fs::path argsFile = launch.Folder() / (std::string(c.program) + ".args");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(argsFile); })) << launch.Err();
  const std::vector<ShownWindow> shown = screen_.Splashes();
  ASSERT_EQ(shown.size(), 1u);
  std::vector<std::string> attach = c.attach;
  for (std::string& item : attach) {
    const size_t at = item.find("ID");
    if (at != std::string::npos) item.replace(at, 2, std::to_string(shown[0].id));
  }
  const std::vector<std::string> args = ReadLines(argsFile);
  EXPECT_NE(std::search(args.begin(), args.end(), attach.begin(), attach.end()), args.end())
      << c.program << " was not attached to window " << shown[0].id;
  launch.Release("dismiss");
  EXPECT_EQ(launch.ExitCode(), -1);
}

INSTANTIATE_TEST_SUITE_P(Programs, SplashDialogTest,
                         testing::Values(DialogCase{"zenity", {"--attach=ID"}},
                                         DialogCase{"kdialog", {"--attach", "ID"}}),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                           return std::string(info.param.program);
                         });

// A relative bitmap path is taken from the process's current folder, not from the launcher's: the
// launcher runs in a folder of its own, and the bitmap lies either there or beside the launcher.
TEST_F(SplashTest, RelativeBitmapPathIsRelativeToTheCurrentFolder) {
  const struct {
    const char* where;
    size_t windows;
  } cases[] = {{"work", 1}, {"", 0}};
  for (const auto& c : cases) {
    Launch launch;
    const fs::path work = launch.Folder() / "work";
    fs::create_directories(work);
    fs::create_directories(launch.Folder() / c.where / "pics");
    WriteFile(launch.Folder() / c.where / "pics/splash.bmp",
              PatternBmp(kBitmapWidth, kBitmapHeight));
    launch.Start(Settings("fixture.app.SplashGate", "pics/splash.bmp"), server_.Name(), {},
                 work.string());
    ASSERT_TRUE(launch.MainStarted()) << launch.Err();
    EXPECT_EQ(screen_.Splashes().size(), c.windows) << "bitmap in '" << c.where << "'";
    launch.Release("release-main");
    launch.Release("release-worker");
    EXPECT_EQ(launch.ExitCode(), 0);
  }
}

// With no dialog program at all the error still ends the launch, on standard error alone.
TEST_F(SplashTest, ErrorWithoutDialogProgramStillEndsTheLaunch) {
  Launch launch;
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  launch.Start(Settings("", launch.Bitmap().string()), server_.Name());
  EXPECT_EQ(launch.ExitCode(), -1);
  EXPECT_NE(launch.Err(), "");
  EXPECT_TRUE(screen_.Splashes().empty());
}

// ---- The display's scale ----------------------------------------------------------------------

// The pattern as a decoded picture, for the expected pixels.
bmp::Bitmap PatternPicture(int width, int height) {
  bmp::Bitmap picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels.push_back(PatternPixel(x, y));
  }
  return picture;
}

struct ScaleCase {
  const char* name;
  const char* dpi;      // the Xft.dpi resource, as a desktop sets it
  const char* madeFor;  // the suffix of a bitmap made for the scale beside the base, or ""
  int width, height;    // the window's size
  bool scaled;          // the base bitmap scaled, rather than a file shown as drawn
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class SplashScaleTest : public SplashTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(SplashScaleTest, KeepsThePhysicalSize) {
  const ScaleCase& c = GetParam();
  Launch launch;
  const fs::path resources = launch.Folder() / "resources";
  WriteFile(resources, std::string("Xft.dpi:\t") + c.dpi + "\n");
  const pid_t xrdb =
      Spawn({"xrdb", "-merge", resources.string()},
            {"DISPLAY=" + server_.Name(), "PATH=/usr/bin:/bin"}, "/dev/null", "/dev/null");
  int status = 0;
  ASSERT_EQ(waitpid(xrdb, &status, 0), xrdb);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  // Beside the base bitmap lies one made for another scale, which must be left alone; and, when
  // the case says so, one made for this scale.
  WriteFile(launch.Folder() / "splash@175pct.bmp", PatternBmp(50, 50));
  if (*c.madeFor) {
    WriteFile(launch.Folder() / (std::string("splash") + c.madeFor + ".bmp"),
              PatternBmp(c.width, c.height));
  }
  launch.Start(Settings("fixture.app.SplashGate", launch.Bitmap().string()), server_.Name());
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();

  const int left = (kScreenWidth - c.width) / 2;
  const int top = (kScreenHeight - c.height) / 2;
  const std::vector<ShownWindow> shown = screen_.Splashes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, left);
  EXPECT_EQ(shown[0].y, top);
  EXPECT_EQ(shown[0].width, c.width);
  EXPECT_EQ(shown[0].height, c.height);
  bmp::Bitmap expected = PatternPicture(c.width, c.height);
  if (c.scaled) {
    ASSERT_TRUE(
        bmp::ScaleSmooth(PatternPicture(kBitmapWidth, kBitmapHeight), c.width, c.height, expected));
  }
  EXPECT_EQ(screen_.CountMismatches(left, top, expected), 0);

  launch.Release("release-main");
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashScaleTest,
    testing::Values(ScaleCase{"At100", "96", "", kBitmapWidth, kBitmapHeight, false},
                    ScaleCase{"At150Scaled", "144", "", 600, 450, true},
                    ScaleCase{"At200Scaled", "192", "", 800, 600, true},
                    ScaleCase{"At150OwnFile", "144", "@150pct", 520, 400, false},
                    ScaleCase{"At200OwnFile", "192", "@2x", 700, 500, false},
                    ScaleCase{"FractionalDpiRounded", "143.6", "@150pct", 520, 400, false}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// ---- The wait for the application's window ---------------------------------------------------

// Swing applications through the launcher, with and without "Splash Screen Wait".
class SplashWaitTest : public SplashTest {
 protected:
  void Start(Launch& launch, const char* mode, const std::string& wait) {
    WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
    launch.Start(Settings("fixture.app.SwingWindow", launch.Bitmap().string(), wait),
                 server_.Name(), {mode});
  }

  bool Exists(Launch& launch, const char* file) { return fs::exists(launch.Folder() / file); }

  // Lets the application end and checks that it ended well.
  void End(Launch& launch) {
    launch.Release("release-window");
    launch.Release("release-main");
    launch.Release("release-end");
    EXPECT_EQ(launch.ExitCode(), 0) << launch.Err();
  }
};

// The usual Swing main: it returns at once and the window shows later. The splash stays while
// no window is there, and goes when it shows.
TEST_F(SplashWaitTest, StaysAfterMainReturnedUntilTheWindowShows) {
  Launch launch;
  Start(launch, "later", "60");
  ASSERT_TRUE(WaitUntil([&] { return Exists(launch, "main-returned") || !launch.Running(); }));
  ASSERT_TRUE(Exists(launch, "main-returned")) << launch.Err();
  // Without the setting the splash would go now (see the test below); give it the time to.
  usleep(500000);
  EXPECT_EQ(screen_.Splashes().size(), 1u);
  EXPECT_TRUE(screen_.Frames().empty());

  launch.Release("release-window");
  EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }));
  EXPECT_EQ(screen_.Frames().size(), 1u);
  End(launch);
}

// A main that shows its window and runs on (as a JavaFX main does): the splash goes when the
// window shows, while main still runs.
TEST_F(SplashWaitTest, GoesWhenTheWindowShowsWhileMainRunsOn) {
  Launch launch;
  Start(launch, "runs-on", "60");
  ASSERT_TRUE(WaitUntil([&] { return Exists(launch, "window-shown") || !launch.Running(); }));
  ASSERT_TRUE(Exists(launch, "window-shown")) << launch.Err();
  EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }));
  EXPECT_EQ(screen_.Frames().size(), 1u);
  EXPECT_FALSE(Exists(launch, "main-returned"));
  End(launch);
}

// No window within the wait: the splash goes at the timeout, with main long returned.
TEST_F(SplashWaitTest, GoesAtTheTimeoutWithoutAWindow) {
  Launch launch;
  Start(launch, "later", "3");
  ASSERT_TRUE(WaitUntil([&] { return Exists(launch, "main-returned") || !launch.Running(); }));
  usleep(500000);
  EXPECT_EQ(screen_.Splashes().size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }));
  EXPECT_TRUE(screen_.Frames().empty());
  End(launch);
}

// The application ends without a window (a command-line use, or a main that throws): the splash
// goes with it, and the process ends, long before the wait is over.
TEST_F(SplashWaitTest, GoesWhenTheApplicationEndsWithoutAWindow) {
  const struct {
    const char* mode;
    int exitCode;
  } cases[] = {{"returns", 0}, {"throws", -1}};
  for (const auto& c : cases) {
    Launch launch;
    const auto started = std::chrono::steady_clock::now();
    Start(launch, c.mode, "20");
    EXPECT_EQ(launch.ExitCode(), c.exitCode) << c.mode << launch.Err();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(Exists(launch, "main-started")) << c.mode;
    EXPECT_LT(took.count(), 10000) << c.mode;
    EXPECT_TRUE(screen_.Splashes().empty()) << c.mode;
  }
}

// Under a window manager the window that carries the application's _NET_WM_PID lies inside its
// frame, often behind wrappers of the manager's own: the splash goes whichever level it is on.
TEST_F(SplashWaitTest, GoesWhenTheWindowShowsNestedInItsFrame) {
  for (int depth : {0, 1, 2, 3}) {
    Launch launch;
    WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
    launch.Start(Settings("fixture.app.SplashGate", launch.Bitmap().string(), "30"),
                 server_.Name());
    ASSERT_TRUE(launch.MainStarted()) << launch.Err();
    ASSERT_EQ(screen_.Splashes().size(), 1u);
    screen_.MapFramedClient(launch.Pid(), depth);
    EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); }, 10000)) << depth;
    launch.Release("release-main");
    launch.Release("release-worker");
    EXPECT_EQ(launch.ExitCode(), 0);
  }
}

// Without the setting (or with one that means none) the splash goes as main returns, before
// the window.
TEST_F(SplashWaitTest, WithoutTheSettingGoesAsMainReturns) {
  for (const char* wait : {"", "0", "later"}) {
    Launch launch;
    Start(launch, "later", wait);
    ASSERT_TRUE(WaitUntil([&] { return Exists(launch, "main-returned") || !launch.Running(); }));
    EXPECT_TRUE(WaitUntil([&] { return screen_.Splashes().empty(); })) << '"' << wait << '"';
    EXPECT_TRUE(screen_.Frames().empty());
    End(launch);
  }
}

// System.exit during the wait ends the process through the C runtime's exit while the splash's
// thread still reads the display's events (another client keeps mapping windows): nothing that
// thread uses may be torn down by exit. Run on the fixture JVM library, so that the hardening run
// can watch it under AddressSanitizer, where no real VM runs.
TEST(FixtureVm, ExitDuringTheSplashWaitWhileWindowsMap) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_TRUE(server.Start());
  Screen screen;
  ASSERT_TRUE(screen.Open(server.Name()));
  Launch launch;
  const fs::path jre = launch.Folder() / "jre";
  fs::create_directories(jre / "lib/server");
  fs::copy_file(std::string(JLAUNCH_FIXTURES) + "/fakejvm/libjvm.so", jre / "lib/server/libjvm.so");
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  launch.Start(
      "[Class Path]\nClass Path=app.jar\n[Java Runtime Environment]\nMain Class=a.B\n"
      "Virtual Machine Parameters=-Dfixture.waitms=300 -Dfixture.exit=7\nJRE Path=" +
          jre.string() + "\n[Display]\nSplash Screen=" + launch.Bitmap().string() +
          "\nSplash Screen Wait=30\n",
      server.Name());
  // The splash is up (main waits 300 ms before it exits), and the wait is on.
  ASSERT_TRUE(WaitUntil([&] { return screen.Splashes().size() == 1; }, 10000)) << launch.Err();
  while (launch.Running()) screen.MapPassingWindows(20);
  EXPECT_EQ(launch.ExitCode(), 7) << launch.Err();
  EXPECT_EQ(launch.Err(), "");
}

// ---- Two monitors ------------------------------------------------------------------------------

// An X server with two monitors side by side: Xorg's dummy driver, two screens joined by Xinerama
// (which leaves RandR off). The first Xinerama screen, the primary one, is the right-hand monitor
// (1024x768 at x = 800); the left one is 800x600. Starting Xorg needs the rights to do so, so the
// test is skipped where it cannot start.
constexpr char kTwoScreenConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "Xinerama" "on"
EndSection
Section "Device"
  Identifier "card0"
  Driver "dummy"
  VideoRam 16000
EndSection
Section "Device"
  Identifier "card1"
  Driver "dummy"
  VideoRam 16000
EndSection
Section "Monitor"
  Identifier "monitor0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
EndSection
Section "Monitor"
  Identifier "monitor1"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "800x600" 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync
EndSection
Section "Screen"
  Identifier "right"
  Device "card0"
  Monitor "monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
  EndSubSection
EndSection
Section "Screen"
  Identifier "left"
  Device "card1"
  Monitor "monitor1"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "800x600"
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen 0 "right" 800 0
  Screen 1 "left" 0 0
EndSection
)";

class TwoMonitors : public XServer {
 public:
  bool Start(const fs::path& folder) {
    if (!OnPath("Xorg") || !fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so")) return false;
    WriteFile(folder / "xorg.conf", kTwoScreenConfig);
    return Launch({"Xorg", "-config", (folder / "xorg.conf").string(), "-noreset", "-nolisten",
                   "tcp", "-novtswitch", "-sharevts", "-logfile", (folder / "xorg.log").string()},
                  {"PATH=/usr/bin:/bin"});
  }
};

TEST(SplashTwoMonitorsTest, CentredOnThePrimaryMonitorNotAcrossBoth) {
  Launch launch;
  TwoMonitors server;
  if (!server.Start(launch.Folder()))
    GTEST_SKIP() << "no Xorg with the dummy driver can start here";
  Screen screen;
  ASSERT_TRUE(screen.Open(server.Name()));
  WriteFile(launch.Bitmap(), PatternBmp(kBitmapWidth, kBitmapHeight));
  launch.Start(Settings("fixture.app.SplashGate", launch.Bitmap().string()), server.Name());
  ASSERT_TRUE(launch.MainStarted()) << launch.Err();

  // The X screen is 1824 wide: centred on it the window would straddle the seam at x = 800.
  const int left = 800 + (1024 - kBitmapWidth) / 2;
  const int top = (768 - kBitmapHeight) / 2;
  const std::vector<ShownWindow> shown = screen.Splashes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, left);
  EXPECT_EQ(shown[0].y, top);
  EXPECT_EQ(screen.CountPatternMismatches(left, top, kBitmapWidth, kBitmapHeight), 0);

  launch.Release("release-main");
  launch.Release("release-worker");
  EXPECT_EQ(launch.ExitCode(), 0);
}

}  // namespace
