// Starts a program, reports when its window first shows drawn content and,
// after an idle pause, the memory of the program and its web processes.
// Usage: paint_watch <idle seconds> <program> [args...]   (needs DISPLAY)
// Prints: first_paint_ms=<n> host_pss_kb=<n> web_pss_kb=<n>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the process id a client published on its window, or -1, which matches no forked child,
// when there is none to read.
long windowPid(Display* dpy, Window w) {
  Atom prop = XInternAtom(dpy, "_NET_WM_PID", True);
  if (prop == None) return -1;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success && data && count == 1) {
    // Xlib hands back 32-bit property items as an array of C longs, so the value is read as
    // unsigned long even where that type is 8 bytes wide.
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// The program's mapped top-level window of at least 100×100 pixels.
Window findWindow(Display* dpy, pid_t pid) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width >= 100 &&
        a.height >= 100 && windowPid(dpy, children[i]) == pid) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// Drawn content: the middle of the window is no longer one flat colour.
bool hasContent(Display* dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return false;
  // Only the central half in each direction is captured: a 1280×800 window gives a 640×400 image
  // starting at (320, 200).
  int width = a.width / 2, height = a.height / 2;
  XImage* img = XGetImage(dpy, w, a.width / 4, a.height / 4, width, height, AllPlanes, ZPixmap);
  if (!img) return false;
  unsigned long first = XGetPixel(img, 0, 0);
  long differing = 0;
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2)
      if (XGetPixel(img, x, y) != first) ++differing;
  XDestroyImage(img);
  // The loops sample a quarter of the pixels, hence the factor 4. For 640×400 the limit is 256000
  // / 200 = 1280, so 321 differing samples are enough and 320 are not.
  return differing * 4 > static_cast<long>(width) * height / 200;  // over 0.5 % of the pixels
}

// Reads the proportional set size in kB, in which a shared page is divided among its users, so the
// figures of several processes can be added up. Yields 0 when the process has no readable entry.
long pssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value;
  while (in >> key) {
    if (key == "Pss:") return (in >> value) ? value : 0;
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Repeats the /proc scan until a pass finds nobody new, because a child may be listed before its
// parent has been added. The root itself is part of the result.
std::set<pid_t> descendants(pid_t root) {
  std::set<pid_t> found{root};
  bool grew = true;
  while (grew) {
    grew = false;
    DIR* proc = opendir("/proc");
    while (dirent* e = readdir(proc)) {
      pid_t pid = std::atoi(e->d_name);
      if (pid <= 0 || found.count(pid)) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command name in parentheses may itself hold spaces or brackets, so parsing starts
      // after the last one: `42 (a b) S 7` leaves `S 7`, which gives parent 7.
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      if (found.count(ppid)) {
        found.insert(pid);
        grew = true;
      }
    }
    closedir(proc);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: paint_watch <idle seconds> <program> [args...]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  // Windows come and go while we look; a vanished one is simply skipped.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (!dpy) {
    std::fprintf(stderr, "paint_watch: no display\n");
    return 2;
  }
  const int idleSeconds = std::atoi(argv[1]);
  // Taken before fork, so the figure includes process start and loading.
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  long paintMs = -1;
  Window w = 0;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (!w) w = findWindow(dpy, pid);
    if (w && hasContent(dpy, w)) {
      paintMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  // Memory is read while the processes still run, since their /proc entries go away with them.
  long host = pssKb(pid), web = 0;
  for (pid_t p : descendants(pid))
    if (p != pid) web += pssKb(p);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("first_paint_ms=%ld host_pss_kb=%ld web_pss_kb=%ld\n", paintMs, host, web);
  return paintMs < 0 ? 1 : 0;
}
