// The floor for the first frame: a minimal program that puts the terminal
// in raw mode on the alternate screen, draws one 80 x 25 frame of coloured
// text and box characters in one write, and leaves on the first key.
#include <termios.h>
#include <unistd.h>

#include <string>

int main() {
  termios saved{};
  tcgetattr(0, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  std::string frame = "\x1b[?1049h\x1b[H\x1b[0;97;44m";
  for (int row = 1; row <= 25; ++row) {
    frame += "\x1b[" + std::to_string(row) + ";1H";
    for (int col = 1; col <= 80; ++col)
      frame += (row == 2 || row == 24) ? "\u2500" : (col == 1 || col == 80) ? "\u2502" : " ";
  }
  frame += "\x1b[25;58HRow:1\u250260 Col:1\u250280";
  [[maybe_unused]] ssize_t n = write(1, frame.data(), frame.size());
  char c;
  n = read(0, &c, 1);
  const char leave[] = "\x1b[0m\x1b[?1049l";
  n = write(1, leave, sizeof leave - 1);
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
