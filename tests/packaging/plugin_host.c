/* SPDX-License-Identifier: MIT */
/* Loads each plugin named on the command line with dlopen, resolving every
 * symbol at once, and runs its dercmp_plugin_check. Exits nonzero when a
 * plugin does not load, lacks the function, or reports a wrong result. */
#include <dlfcn.h>
#include <stdio.h>

typedef int check_fn(void);

int main(int argc, char **argv) {
  int i, bad = 0;
  if (argc < 2) {
    printf("usage: %s PLUGIN...\n", argv[0]);
    return 2;
  }
  for (i = 1; i < argc; i++) {
    void *plugin = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
    check_fn *check;
    int failures;
    if (!plugin) {
      printf("%s: %s\n", argv[i], dlerror());
      bad++;
      continue;
    }
    /* POSIX makes dlsym's result convertible to a function pointer. */
    *(void **)&check = dlsym(plugin, "dercmp_plugin_check");
    if (!check) {
      printf("%s: no dercmp_plugin_check\n", argv[i]);
      bad++;
      continue;
    }
    failures = check();
    printf("%s: %d failures\n", argv[i], failures);
    if (failures != 0) bad++;
  }
  return bad == 0 ? 0 : 1;
}
