#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan/ and runs there the unit tests
# of the code that OS threads share and the test programs that start threads
# (ctest label "threads"), and the X11 back-end's tests on a virtual display
# (xvfb-run). Any report of the tool fails the run: the tool
# stops the process at the first one, which then ends with status 66.
#
#   scripts/tsan.sh [--all] [CMake arguments...]
#
# The other unit tests run on one OS thread and would cost CI minutes under
# the tool without showing anything; --all runs every test but the fuzz
# replays.
set -euo pipefail
# Parallel jobs of the build and the tests (default: the processor count).
jobs=${IXO_JOBS:-$(nproc)}
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-tsan"
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
  shift
fi
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$dir" -G Ninja -DIXO_TSAN=ON "$@" >/dev/null
# Only what the tests run is built: the fuzz targets and their seeds are not.
ninja -C "$dir" -j "$jobs" unit_tests x11_tests programs
# The tests and programs run in one fixed locale, whatever the machine's.
export LC_ALL=C.UTF-8
unset IXO_LOCALE
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66
run() { ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"; }
# The X11 tests leave out the three largest clipboard pictures: they spend
# their time on one thread, making 16 million pixels in the interpreter and
# making and reading a 64 MB PNG (or refusing one over the cap), which the
# tool slows past the tests' limits without showing anything of the threads
# (the smaller pictures take the same paths).
run_x11() {
  xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$dir" --output-on-failure -L '^x11$' \
    -E 'APictureOneMachinePutsComesWholeToAnother/(4096x4096|4000x4000|4096x4097)$'
}
if [ "$all" = 1 ]; then
  run -E '^fuzz_replay\.' -LE '^x11$'
  run_x11
  exit
fi
# Suites whose tests start OS threads: the platform's locks, monitors,
# threads, tasks and host; the machine's VmLock, scheduler, native-call
# workers and calls into the machine from other threads; the stand-in's threads, events and processes, and
# its window system's queues and drawing into windows; the window layer's event queues, window tasks and GUI host;
# the font cache and graphics contexts on windows; the EDIT control, the
# window procedure with its text-input box and cursor areas; the desktop
# folder's listener, the resident window and the splash screen's thread;
# the clipboard, whose data moves on native-call workers; and the readers
# that several threads share.
suites=(
  EventLock Lock Monitor RefObject SyncObject NativeThread CreateNativeThread InitThreadLibrary
  Task TaskQueue BlockingQueue HostTest
  VmLockTest SchedulerTest MonitorLookupTest NativeCallTest MethodCallProtocolTest CallIntoVmTest JavaInputStreamTest NativeInterfaceTest
  Win32Sync Win32Threads Win32Errors Win32Processes Widths/SpawnProcess ConsoleStandIn CancelIo
  ZipEntryStreams SliceStreamTest StringForms ContainerTest
  Win32SocketThreads SocketThreads RegistryThreads TrackedRefTest SerialPortTest
  Win32WaveDevices Win32WaveOut Win32WaveIn WaveDeviceSizes WaveDeviceOpenPlayers WavePlayerTest WaveRecorderTest
  ChildProcessTest ShellOpen Win32ShellExecute Win32Com LocaleThreads
  GuiMessages GuiSendMessage GuiWindows WindowDrawing
  EventQueue WindowTaskTest GuiHostTest FontCache WindowGraphics GuiEdit WindowProcedureTest CursorAreaList
  DesktopFolderTest ResidentWindowTest SplashWindowTest BothBuilds/SplashDeliverable
  ClipboardTest ClipboardNativesTest Win32Clipboard Win32SharedClipboard
)
pattern=$(IFS='|'; echo "^(${suites[*]})\\.")
run -R "$pattern"
run -L '^threads$'
# The X11 back-end's tests: its thread owns the display connection while the
# tests' threads queue requests to it; on a virtual display of their own, one
# at a time.
run_x11
