/* cups_echo: echoes each line of standard input, like cat, but links the CUPS client library
 * as periphsvc and labelsvc do: the start-up floor of a program that maps libcups (and the
 * libraries it pulls) before its first reply. */
#include <cups/cups.h>
#include <stdio.h>

int main(int argc, char** argv) {
  char line[65536];
  (void)argv;
  /* Never called; the reference keeps libcups among the libraries loaded at start. */
  if (argc > 100) puts(cupsServer());
  while (fgets(line, sizeof line, stdin)) {
    fputs(line, stdout);
    fflush(stdout);
  }
  return 0;
}
