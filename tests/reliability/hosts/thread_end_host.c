/* A C host that calls the library where a thread or the process ends:
 *   thread_end_host atexit <port>   commands, a queue read and a close with
 *                                   terminate from an exit handler;
 *   thread_end_host keys <port>     commands and queue reads from a key
 *                                   destructor that runs after the
 *                                   library's own, on 50 threads.
 * Connects to an IDE already listening on 127.0.0.1:<port>. Exits 0 when
 * every call gave what it should; the sanitizers report memory misuse and
 * leaks. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "RAKO.h"

enum { kThreads = 50 };

static int32_t handle = -1;
static int failures = 0;
static pthread_key_t host_key;
static pthread_mutex_t failures_lock = PTHREAD_MUTEX_INITIALIZER;

static void expect(int ok, const char* what) {
    if (ok) return;
    pthread_mutex_lock(&failures_lock);
    ++failures;
    pthread_mutex_unlock(&failures_lock);
    fprintf(stderr, "thread_end_host: %s\n", what);
}

/* What a host's teardown does: a command, its record, a queue poll. */
static void late_calls(void) {
    char text[RAKO_TEXT_BUFFER_MIN];
    char record[RAKO_ERROR_TEXT_MAX];
    uint32_t command = 1, status = 1;
    int32_t r;
    expect(RAKO_GEN_UI_LOCK(handle) == RAKO_STATUS_SUCCESS, "command");
    r = RAKO_GetLastError(handle, &command, &status, record, (int32_t)sizeof record);
    expect(r == RAKO_STATUS_INVALID_CONTEXT || (r == RAKO_STATUS_SUCCESS && command == 0 && status == 0),
           "error record");
    expect(RAKO_ReadBuildQ(handle, text, 0) == RAKO_STATUS_TIMEOUT, "build queue read");
}

static void at_exit(void) {
    late_calls();
    expect(RAKO_CloseConnection(handle, 1) == RAKO_STATUS_SUCCESS, "close with terminate");
    expect(RAKO_UnInit() == RAKO_STATUS_SUCCESS, "shut-down");
    if (failures) _Exit(1);
}

static void key_ending(void* value) {
    (void)value;
    late_calls();
}

static void* host_thread(void* arg) {
    (void)arg;
    /* The thread's state in the library exists before its end begins. */
    late_calls();
    pthread_setspecific(host_key, &host_key);
    return NULL;
}

int main(int argc, char** argv) {
    int32_t port;
    if (argc != 3) return 2;
    port = atoi(argv[2]);
    if (RAKO_Init(0, 0) != RAKO_STATUS_SUCCESS) return 3;
    if (RAKO_OpenConnection(NULL, &handle, &port, NULL, 0, NULL, 0, NULL, 0, NULL) != RAKO_STATUS_SUCCESS) return 4;
    /* The library's per-thread key now exists: the host's, made after it,
     * has its destructor run after the library's. */
    late_calls();
    if (strcmp(argv[1], "atexit") == 0) {
        atexit(at_exit);
        return failures ? 1 : 0;
    }
    if (strcmp(argv[1], "keys") == 0) {
        pthread_t threads[kThreads];
        int i;
        if (pthread_key_create(&host_key, key_ending) != 0) return 5;
        for (i = 0; i < kThreads; ++i) {
            if (pthread_create(&threads[i], NULL, host_thread, NULL) != 0) return 6;
        }
        for (i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
        expect(RAKO_UnInit() == RAKO_STATUS_SUCCESS, "shut-down");
        return failures ? 1 : 0;
    }
    return 2;
}
