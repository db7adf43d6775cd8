/* A serial device for the serial programs: for each path given, a
 * pseudo-terminal whose terminal side is linked at that path and whose
 * other side sends back every byte it receives. Ends after 30 seconds
 * without a byte, or when killed; the links are removed at the end.
 *   pty_echo PATH...                                                    */
#define _DEFAULT_SOURCE
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

enum { kMaxDevices = 8, kIdleMillis = 30000 };

static char** links;
static int linkCount;

static void removeLinks(int signal) {
  (void)signal;
  for (int i = 0; i < linkCount; ++i) unlink(links[i]);
  _exit(0);
}

/* Opens a pseudo-terminal, makes its terminal side raw (so nothing is
 * echoed or changed before the program sets it up) and keeps that side
 * open, so that the other side never reads a hang-up between opens. */
static int openDevice(const char* link) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  int terminal = name == NULL ? -1 : open(name, O_RDWR | O_NOCTTY);
  struct termios settings;
  if (terminal < 0 || tcgetattr(terminal, &settings) != 0) return -1;
  cfmakeraw(&settings);
  tcsetattr(terminal, TCSANOW, &settings);
  unlink(link);
  if (symlink(name, link) != 0) return -1;
  return master;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc - 1 > kMaxDevices) {
    fprintf(stderr, "usage: pty_echo PATH...\n");
    return 2;
  }
  links = argv + 1;
  struct pollfd devices[kMaxDevices];
  for (int i = 0; i < argc - 1; ++i) {
    devices[i].fd = openDevice(argv[i + 1]);
    devices[i].events = POLLIN;
    if (devices[i].fd < 0) {
      perror(argv[i + 1]);
      removeLinks(0);
    }
    linkCount = i + 1;
  }
  signal(SIGTERM, removeLinks);
  signal(SIGINT, removeLinks);
  while (poll(devices, (nfds_t)(argc - 1), kIdleMillis) > 0) {
    for (int i = 0; i < argc - 1; ++i) {
      if (!(devices[i].revents & POLLIN)) continue;
      char bytes[256];
      ssize_t got = read(devices[i].fd, bytes, sizeof bytes);
      if (got > 0 && write(devices[i].fd, bytes, (size_t)got) != got) removeLinks(0);
    }
  }
  removeLinks(0);
  return 0;
}
