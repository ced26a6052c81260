/* Preloaded into the crash workload: ends the process with SIGKILL right
   after the Nth emptying (VEXLO_CRASH_AT_OPEN=N) of a file inside the working
   folder ($VEXLO_HOME) -- an opening for writing that creates or truncates, or a
   truncation to 0 bytes (a file copy over an existing one) -- the moment a
   file being replaced in place holds nothing yet. Without the variable it
   does nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* Shared by the open, truncate and stream wrappers, so N counts emptyings of every kind together.
   It starts at 0 in each process that loads the library. */
static long opened;

/* The character after the prefix must be a slash or the end, so with a home of /tmp/work the path
   /tmp/work2/a does not match. A relative path is judged by the current folder, and one relative
   to another directory descriptor counts as outside. */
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

/* The opening empties the file, or creates it. */
static int empties(int dirfd, const char *path, int flags) {
    /* This has to be asked before the real call: afterwards the file exists either way, and a
       creation could no longer be told from a plain opening. */
    if ((flags & O_ACCMODE) == O_RDONLY || !getenv("VEXLO_CRASH_AT_OPEN")) return 0;
    return (flags & O_TRUNC) || ((flags & O_CREAT) && faccessat(dirfd, path, F_OK, 0) != 0);
}

/* A failed opening emptied nothing and is not counted. */
static void after_open(int fd, int dirfd, const char *path, int emptied) {
    const char *at = getenv("VEXLO_CRASH_AT_OPEN");
    if (fd < 0 || !at || !emptied) return;
    if (!in_working_folder(dirfd, path)) return;
    /* SIGKILL cannot be caught, so no handler runs and no stream buffer is flushed. The count is
       at least 1 here, so an N of 0 never matches. */
    if (++opened == atol(at)) kill(getpid(), SIGKILL);
}

/* The variadic mode is fetched only when the flags contain one of these bits; otherwise 0 is
   passed on. */
#define MODE_ARG(flags) \
    mode_t mode = 0; \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list args; \
        va_start(args, flags); \
        mode = va_arg(args, mode_t); \
        va_end(args); \
    }

/* RTLD_NEXT finds the next definition after this library, so the call reaches the C library
   instead of recursing. The pointer is looked up once and kept. */
int open(const char *path, int flags, ...) {
    static int (*real)(const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "open");
    int emptied = empties(AT_FDCWD, path, flags);
    int fd = real(path, flags, mode);
    after_open(fd, AT_FDCWD, path, emptied);
    return fd;
}

/* The large-file names are separate symbols, so each needs its own wrapper. */
int open64(const char *path, int flags, ...) {
    static int (*real)(const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "open64");
    int emptied = empties(AT_FDCWD, path, flags);
    int fd = real(path, flags, mode);
    after_open(fd, AT_FDCWD, path, emptied);
    return fd;
}

int openat(int dirfd, const char *path, int flags, ...) {
    static int (*real)(int, const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "openat");
    int emptied = empties(dirfd, path, flags);
    int fd = real(dirfd, path, flags, mode);
    after_open(fd, dirfd, path, emptied);
    return fd;
}

int openat64(int dirfd, const char *path, int flags, ...) {
    static int (*real)(int, const char *, int, ...);
    MODE_ARG(flags)
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "openat64");
    int emptied = empties(dirfd, path, flags);
    int fd = real(dirfd, path, flags, mode);
    after_open(fd, dirfd, path, emptied);
    return fd;
}

/* Only a descriptor is known here, so the path is read back from /proc. readlink does not
   terminate its result, hence the byte kept free for the zero. */
static void after_truncate(int result, int fd, off_t length) {
    char link[64], path[4096];
    ssize_t n;
    const char *at = getenv("VEXLO_CRASH_AT_OPEN");
    if (result != 0 || length != 0 || !at) return;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    if (!in_working_folder(AT_FDCWD, path)) return;
    if (++opened == atol(at)) kill(getpid(), SIGKILL);
}

int ftruncate(int fd, off_t length) {
    static int (*real)(int, off_t);
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "ftruncate");
    int result = real(fd, length);
    after_truncate(result, fd, length);
    return result;
}

int ftruncate64(int fd, off_t length) {
    static int (*real)(int, off_t);
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "ftruncate64");
    int result = real(fd, length);
    after_truncate(result, fd, length);
    return result;
}

/* Streams (fopen) open their files inside the C library, out of reach of the
   wrappers above. */
static FILE *after_fopen(FILE *file, const char *path, const char *mode, int existed) {
    const char *at = getenv("VEXLO_CRASH_AT_OPEN");
    /* Mode "w" always empties the file, "a" does so only by creating it, and "r+" never does. */
    int emptied = mode[0] == 'w' || (mode[0] == 'a' && !existed);
    if (!file || !at || !emptied || !in_working_folder(AT_FDCWD, path)) return file;
    if (++opened == atol(at)) kill(getpid(), SIGKILL);
    return file;
}

FILE *fopen(const char *path, const char *mode) {
    static FILE *(*real)(const char *, const char *);
    /* Looked up before the real call, which may create the file. */
    int existed = access(path, F_OK) == 0;
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "fopen");
    return after_fopen(real(path, mode), path, mode, existed);
}

FILE *fopen64(const char *path, const char *mode) {
    static FILE *(*real)(const char *, const char *);
    int existed = access(path, F_OK) == 0;
    if (!real) *(void **)(&real) = dlsym(RTLD_NEXT, "fopen64");
    return after_fopen(real(path, mode), path, mode, existed);
}
