/* The floor of a start on a pseudo-terminal: the least a program can do to
 * show the program's first screen. It notes when main began (CLOCK_MONOTONIC,
 * the clock of Python's time.monotonic) in STAMP, puts the terminal in raw
 * mode as the program does, writes the bytes of SCREEN in one write, and ends
 * at the first key. Built by bench/bench_start.py, static and dynamic.
 *   start_floor SCREEN STAMP
 */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static char screen[1 << 16];

int main(int argc, char** argv) {
  struct timespec began;
  clock_gettime(CLOCK_MONOTONIC, &began);
  if (argc != 3) return 2;
  const int in = open(argv[1], O_RDONLY);
  const ssize_t length = in < 0 ? -1 : read(in, screen, sizeof screen);
  if (length <= 0) return 1;
  close(in);
  struct termios original;
  struct termios raw;
  tcgetattr(0, &original);
  raw = original;
  raw.c_lflag &= ~(tcflag_t)(ECHO | ICANON | IEXTEN);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, screen, (size_t)length) != length) return 1;
  char key;
  if (read(0, &key, 1) != 1) return 1;
  tcsetattr(0, TCSANOW, &original);
  FILE* stamp = fopen(argv[2], "w");
  if (stamp == NULL) return 1;
  fprintf(stamp, "%lld.%09ld\n", (long long)began.tv_sec, began.tv_nsec);
  return fclose(stamp) == 0 ? 0 : 1;
}
