/* Preloaded into the crash workload: ends the process with SIGKILL right
   after the Nth opening for writing with truncation (VEXLO_CRASH_AT_OPEN=N)
   of a file inside the working folder ($VEXLO_HOME), the moment a file being
   replaced in place holds nothing yet. Without the variable it does nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long opened;

static int in_working_folder(int dirfd, const char *path) {
    const char *home = getenv("VEXLO_HOME");
    char cwd[4096];
    size_t n;
    if (!home || !*home || !path) return 0;
    n = strlen(home);
    if (path[0] == '/') return strncmp(path, home, n) == 0 && (path[n] == '/' || path[n] == '\0');
    if (dirfd != AT_FDCWD || !getcwd(cwd, sizeof cwd)) return 0;
    return strncmp(cwd, home, n) == 0 && (cwd[n] == '/' || cwd[n] == '\0');
}

static void after_open(int fd, int dirfd, const char *path, int flags) {
    const char *at = getenv("VEXLO_CRASH_AT_OPEN");
    if (fd < 0 || !at || !(flags & O_TRUNC) || (flags & O_ACCMODE) == O_RDONLY) return;
    if (!in_working_folder(dirfd, path)) return;
    if (++opened == atol(at)) kill(getpid(), SIGKILL);
}

#define MODE_ARG(flags) \
    mode_t mode = 0; \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list args; \
        va_start(args, flags); \
        mode = va_arg(args, mode_t); \
        va_end(args); \
    }

int open(const char *path, int flags, ...) {
    static int (*real)(const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "open");
    int fd = real(path, flags, mode);
    after_open(fd, AT_FDCWD, path, flags);
    return fd;
}

int open64(const char *path, int flags, ...) {
    static int (*real)(const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "open64");
    int fd = real(path, flags, mode);
    after_open(fd, AT_FDCWD, path, flags);
    return fd;
}

int openat(int dirfd, const char *path, int flags, ...) {
    static int (*real)(int, const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "openat");
    int fd = real(dirfd, path, flags, mode);
    after_open(fd, dirfd, path, flags);
    return fd;
}

int openat64(int dirfd, const char *path, int flags, ...) {
    static int (*real)(int, const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "openat64");
    int fd = real(dirfd, path, flags, mode);
    after_open(fd, dirfd, path, flags);
    return fd;
}
