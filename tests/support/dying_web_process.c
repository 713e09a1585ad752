/* A page-process extension that ends the process as it loads: a web process that cannot start,
   for the tests. */
#include <unistd.h>

__attribute__((constructor)) static void EndAtOnce(void) {
  _exit(3);
}
