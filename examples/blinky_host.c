/*
 * A complete session with the IDE, as a test rig would run it: launch the
 * IDE, load the Blinky project, build it, enter the debugger, stop at a
 * breakpoint, read memory and a variable, and close (which ends the IDE).
 * The traffic log is printed as it is written.
 *
 *   blinky_host <ide-program> <project.dr2>
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "RAKO.h"

static void RAKO_CALL print_log(const char* text, int32_t length) { printf("%.*s\n", (int)length, text); }

static int32_t handle = -1;

/* Prints the calling thread's last error and returns 0 when r failed. */
static int check(const char* what, int32_t r) {
    uint32_t command = 0, status = 0;
    char detail[RAKO_ERROR_TEXT_MAX];
    if (r == RAKO_STATUS_SUCCESS) return 1;
    fprintf(stderr, "%s failed: %s (library status %d)\n", what, RAKO_StatusText(r), (int)r);
    if (RAKO_GetLastError(handle, &command, &status, detail, (int32_t)sizeof detail) == RAKO_STATUS_SUCCESS)
        fprintf(stderr, "  command 0x%04X, remote status %u:\n%s", (unsigned)command, (unsigned)status, detail);
    return 0;
}

/* Evaluates an expression in the target; 0 when it cannot. */
static int evaluate(const char* expression, uint64_t* value) {
    VSET v;
    memset(&v, 0, sizeof v);
    v.str.nLen = (int32_t)strlen(expression);
    memcpy(v.str.szStr, expression, (size_t)v.str.nLen + 1);
    if (!check(expression, RAKO_DBG_CALC_EXPRESSION(handle, &v, (uint32_t)sizeof v))) return 0;
    *value = v.val.vType >= VTT_int64 ? v.val.value.u64 : v.val.value.u32;
    return 1;
}

/* Waits for the target's next stop report and returns its reason. */
static int wait_for_stop(BPREASON* reason) {
    static DRWIRE_MSG msg;
    while (RAKO_ReadAsyncQ(handle, 0, &msg, 10000) == RAKO_STATUS_SUCCESS) {
        uint32_t kind;
        memcpy(&kind, msg.aData, sizeof kind);
        if (msg.nCode == ASYNC_MSG && kind == DBG_STOP_EXECUTION &&
            msg.nDataLen >= DRWIRE_PREFIX_SIZE + sizeof *reason) {
            memcpy(reason, msg.aData + DRWIRE_PREFIX_SIZE, sizeof *reason);
            return 1;
        }
    }
    return 0;
}

static int session(const char* project) {
    /* Load and build. */
    size_t path_len = strlen(project) + 1;
    PRJDATA* load = calloc(1, sizeof(PRJDATA) + path_len);
    if (!load) return 0;
    load->nLen = (uint32_t)path_len;
    memcpy(load->szNames, project, path_len);
    int loaded = check("PRJ_LOAD", RAKO_PRJ_LOAD(handle, load, (uint32_t)(8 + path_len)));
    free(load);
    if (!loaded || !check("PRJ_BUILD", RAKO_PRJ_BUILD(handle, 1))) return 0;
    uint32_t command = 0, status = 0;
    char detail[RAKO_ERROR_TEXT_MAX];
    RAKO_GetLastError(handle, &command, &status, detail, (int32_t)sizeof detail);
    printf("build outcome: %s", detail);
    if (status == DR_STATUS_BUILD_FAILED || status == DR_STATUS_BUILD_CANCELLED) return 0;

    /* Debug: stop in led_toggle. */
    if (!check("DBG_ENTER", RAKO_DBG_ENTER(handle))) return 0;
    /* The IDE reported the target's halt at main; the stop to wait for is the breakpoint's. */
    RAKO_FlushAsyncQ(handle, 0);
    BKPARM bp;
    memset(&bp, 0, sizeof bp);
    bp.eType = BRKTYPE_EXEC;
    bp.nCount = 1;
    bp.nExprLen = (uint32_t)sizeof "led_toggle";
    bp.nCmdLen = 1;
    memcpy(bp.szText, "led_toggle", sizeof "led_toggle");
    BKRSP created;
    uint32_t created_len = (uint32_t)sizeof created;
    if (!check("DBG_CREATE_BP", RAKO_DBG_CREATE_BP(handle, &bp, (uint32_t)sizeof bp, &created, &created_len))) return 0;
    if (!check("DBG_START_EXECUTION", RAKO_DBG_START_EXECUTION(handle))) return 0;
    BPREASON reason;
    if (!wait_for_stop(&reason)) {
        fprintf(stderr, "the target did not stop\n");
        return 0;
    }
    printf("stopped at 0x%08X by breakpoint %u (tick mark %u)\n", (unsigned)reason.nPC, (unsigned)reason.nBpNum,
           (unsigned)reason.nTickMark);

    /* Inspect: the counter by expression and by memory read. */
    uint64_t address = 0, blinks = 0;
    if (!evaluate("&blinks", &address) || !evaluate("blinks", &blinks)) return 0;
    unsigned char buffer[sizeof(AMEM) + 16];
    AMEM* mem = (AMEM*)buffer;
    memset(buffer, 0, sizeof buffer);
    mem->nAddr = address;
    mem->nBytes = 4;
    if (!check("DBG_MEM_READ", RAKO_DBG_MEM_READ(handle, mem, (uint32_t)sizeof buffer))) return 0;
    uint32_t in_memory;
    memcpy(&in_memory, mem->aBytes, sizeof in_memory);
    printf("blinks = %u (expression), %u (memory at 0x%08X)\n", (unsigned)blinks, (unsigned)in_memory,
           (unsigned)address);
    return mem->nErr == 0 && in_memory == blinks;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <ide-program> <project.dr2>\n", argv[0]);
        return 2;
    }
    if (!check("RAKO_Init", RAKO_Init(5101, 5110))) return 1;
    int32_t port = 0; /* the first free port of the pool */
    int32_t r = RAKO_OpenConnection("blinky", &handle, &port, argv[1], RAKO_MODE_NORMAL, NULL, 0, NULL, 0, print_log);
    if (r != RAKO_STATUS_SUCCESS) {
        fprintf(stderr, "cannot start the IDE %s: %s\n", argv[1], RAKO_StatusText(r));
        RAKO_UnInit();
        return 1;
    }
    int ok = session(argv[2]);
    RAKO_CloseConnection(handle, 1);
    RAKO_UnInit();
    printf("%s\n", ok ? "session complete" : "session failed");
    return ok ? 0 : 1;
}
