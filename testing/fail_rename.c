/* Preloaded into a program under test: its rename() fails with EIO when
 * the source path ends with ZVK_FAIL_RENAME_FROM, so that a test can make
 * one particular rename fail. Every other rename goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int rename(const char* from, const char* to) {
    static int (*next)(const char*, const char*);
    if (next == NULL) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const char* suffix = getenv("ZVK_FAIL_RENAME_FROM");
    if (suffix != NULL && *suffix != '\0') {
        const size_t n = strlen(from), k = strlen(suffix);
        if (n >= k && strcmp(from + n - k, suffix) == 0) {
            errno = EIO;
            return -1;
        }
    }
    return next(from, to);
}
