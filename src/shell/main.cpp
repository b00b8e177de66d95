#include <cstdio>

int main() {
  std::puts("TALVERNE 4.04: the program arrives with the text screen and the command loop.");
  return 0;
}
