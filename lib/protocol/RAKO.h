/*
 * RAKO - remote control of the Dralo IDE over DRWIRE.
 *
 * The only header a host program includes. Valid C99 and C++.
 * Every record is packed and little-endian, exactly as it travels on the wire.
 */
#ifndef RAKO_H
#define RAKO_H

#include <stdint.h>

#if defined(_WIN32)
#  define RAKO_CALL __cdecl
#  if defined(RAKO_BUILDING)
#    define RAKO_API __declspec(dllexport)
#  elif defined(RAKO_STATIC)
#    define RAKO_API
#  else
#    define RAKO_API __declspec(dllimport)
#  endif
#else
#  define RAKO_CALL
#  if defined(RAKO_BUILDING)
#    define RAKO_API __attribute__((visibility("default")))
#  else
#    define RAKO_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Versions and sizes                                                  */
/* ------------------------------------------------------------------ */

#define RAKO_LIB_VERSION      207u /* major * 100 + minor */
#define RAKO_PROTOCOL_VERSION 207u

#define DRWIRE_HEADER_SIZE   32u
#define DRWIRE_MAX_DATA      32768u
#define DRWIRE_MAX_MSG       (DRWIRE_HEADER_SIZE + DRWIRE_MAX_DATA) /* 32800 */
#define DRWIRE_PREFIX_SIZE   8u /* command word + status in responses and reports */

#define RAKO_MAX_CONNECTIONS 10
#define RAKO_TEXT_BUFFER_MIN 1024 /* text buffers of RAKO_ReadBuildQ / RAKO_ReadPBarQ */
#define RAKO_ERROR_TEXT_MAX  1024 /* per-thread error text, terminator included */

/* ------------------------------------------------------------------ */
/* Library status codes (result of every export)                       */
/* ------------------------------------------------------------------ */

/* X(name, value, text): every library status once; RAKO_StatusText returns
 * the text. A host may expand the list itself, e.g. into a switch. */
#define RAKO_STATUS_MAP(X) \
    X(SUCCESS, 0, "success") \
    X(FAILED, 1, "failed: invalid or closed handle, failed open or exchange, or unexpected answer") \
    X(NOT_SUPPORTED, 2, "operation not supported") \
    X(NOT_INIT, 3, "library not initialised: RAKO_Init has not succeeded") \
    X(TIMEOUT, 4, "timed out") \
    X(INVALID_CONTEXT, 5, "not allowed from this thread or callback, or no error record for this thread") \
    X(INVALID_PARAM, 6, "invalid parameter: a required pointer is null or a value is out of range") \
    X(BUFFER_TOO_SMALL, 7, "buffer too small for the result") \
    X(CALLBACK_IN_USE, 8, "queues not filled: a notification callback is registered") \
    X(COMMAND_ERROR, 9, "the IDE reported an error: details from RAKO_GetLastError")

#define RAKO_STATUS_ENUMERATOR_(name, value, text) RAKO_STATUS_##name = value,
enum { RAKO_STATUS_MAP(RAKO_STATUS_ENUMERATOR_) };
#undef RAKO_STATUS_ENUMERATOR_

/* Notification callback types */
enum {
    RAKO_CB_ASYNC_MSG = 1,    /* data: the received DRWIRE_MSG (worker thread) */
    RAKO_CB_DISCONNECTED = 2, /* data: pointer to the int32_t handle (worker thread) */
    RAKO_CB_BUILD_OUTPUT = 3, /* data: the PRJ_BUILD_OUTPUT message (commanding thread) */
    RAKO_CB_PBAR = 4          /* data: the progress report (commanding thread) */
};

/* Connection modes, passed to the IDE as -j */
enum { RAKO_MODE_NORMAL = 0, RAKO_MODE_LABVIEW = 1 };

/* ------------------------------------------------------------------ */
/* DRWIRE message codes                                                */
/* ------------------------------------------------------------------ */

enum {
    /* general */
    NULL_CMD = 0x0000,
    GEN_GET_VERSION = 0x0001,
    GEN_UI_UNLOCK = 0x0002,
    GEN_UI_LOCK = 0x0003,
    GEN_HIDE = 0x0004,
    GEN_SHOW = 0x0005,
    GEN_RESTORE = 0x0006,
    GEN_MINIMIZE = 0x0007,
    GEN_MAXIMIZE = 0x0008,
    GEN_EXIT = 0x0009,
    GEN_GET_EXTVERSION = 0x000A,
    GEN_CPLX_COMPLETE = 0x000C,

    /* project */
    PRJ_LOAD = 0x1000,
    PRJ_CLOSE = 0x1001,
    PRJ_ADD_GROUP = 0x1002,
    PRJ_DEL_GROUP = 0x1003,
    PRJ_ADD_FILE = 0x1004,
    PRJ_DEL_FILE = 0x1005,
    PRJ_BUILD = 0x1006,
    PRJ_REBUILD = 0x1007,
    PRJ_CLEAN = 0x1008,
    PRJ_BUILD_CANCEL = 0x1009,
    PRJ_FLASH_DOWNLOAD = 0x100A,
    PRJ_GET_DEBUG_TARGET = 0x100B,
    PRJ_SET_DEBUG_TARGET = 0x100C,
    PRJ_GET_OPTITEM = 0x100D,
    PRJ_SET_OPTITEM = 0x100E,
    PRJ_ENUM_GROUPS = 0x100F,
    PRJ_ENUM_FILES = 0x1010,
    PRJ_CMD_PROGRESS = 0x1011,
    PRJ_ACTIVE_FILES = 0x1012,
    PRJ_FLASH_ERASE = 0x1013,

    /* debug */
    DBG_ENTER = 0x2000,
    DBG_EXIT = 0x2001,
    DBG_START_EXECUTION = 0x2002,
    DBG_STOP_EXECUTION = 0x2003,
    DBG_STATUS = 0x2004,
    DBG_RESET = 0x2005,
    DBG_STEP_HLL = 0x2006,
    DBG_STEP_INTO = 0x2007,
    DBG_STEP_INSTRUCTION = 0x2008,
    DBG_STEP_OUT = 0x2009,
    DBG_CALC_EXPRESSION = 0x200A,
    DBG_MEM_READ = 0x200B,
    DBG_MEM_WRITE = 0x200C,
    DBG_TIME_INFO = 0x200D,
    DBG_SET_CALLBACK = 0x200E,
    DBG_VTR_GET = 0x200F,
    DBG_VTR_SET = 0x2010,
    DBG_SERIAL_GET = 0x2011,
    DBG_SERIAL_PUT = 0x2012,
    DBG_VERIFY_CODE = 0x2013,
    DBG_CREATE_BP = 0x2014,
    DBG_ENUMERATE_BP = 0x2015,
    DBG_CHANGE_BP = 0x2016,
    DBG_ENUM_SYMTP = 0x2017,
    DBG_ADR_TOFILELINE = 0x2018,
    DBG_ENUM_STACK = 0x2019,
    DBG_ENUM_VTR = 0x201A,
    DBG_ADR_SHOWCODE = 0x201C,
    DBG_WAKE = 0x201D,
    DBG_SLEEP = 0x201E,
    DR_MSGBOX_MSG = 0x201F,

    /* response and asynchronous report */
    CMD_RESPONSE = 0x3000,
    ASYNC_MSG = 0x4000,

    /* direct notifications */
    PRJ_BUILD_COMPLETE = 0x5000,
    PRJ_BUILD_OUTPUT = 0x5001,
    DBG_CALLBACK = 0x5002,
    DBG_BP_ENUM_START = 0x5004,
    DBG_BP_ENUMERATED = 0x5005,
    DBG_BP_ENUM_END = 0x5006,
    PRJ_ENUM_GROUPS_START = 0x5007,
    PRJ_ENUM_GROUPS_ENU = 0x5008,
    PRJ_ENUM_GROUPS_END = 0x5009,
    PRJ_ENUM_FILES_START = 0x500A,
    PRJ_ENUM_FILES_ENU = 0x500B,
    PRJ_ENUM_FILES_END = 0x500C,
    PRJ_PBAR_INIT = 0x500D,
    PRJ_PBAR_STOP = 0x500E,
    PRJ_PBAR_SET = 0x500F,
    PRJ_PBAR_TEXT = 0x5010,
    DBG_ENUM_SYMTP_START = 0x5011,
    DBG_ENUM_SYMTP_ENU = 0x5012,
    DBG_ENUM_SYMTP_END = 0x5013,
    DBG_ENUM_STACK_START = 0x5014,
    DBG_ENUM_STACK_ENU = 0x5015,
    DBG_ENUM_STACK_END = 0x5016,
    DBG_ENUM_VTR_START = 0x5017,
    DBG_ENUM_VTR_ENU = 0x5018,
    DBG_ENUM_VTR_END = 0x5019,
    VNT_MESSAGE = 0x6000,
    VNT_INCOMPATIBLE = 0x6001,

    /* test codes TST_1 .. TST_10: named in the log only */
    TST_1 = 0xFF00,
    TST_10 = 0xFF09
};

/* ------------------------------------------------------------------ */
/* Remote status codes (status word of responses and reports)          */
/* ------------------------------------------------------------------ */

enum {
    DR_STATUS_SUCCESS = 0,
    DR_STATUS_FAILED = 1,
    DR_STATUS_NO_PROJECT = 2,
    DR_STATUS_WRITE_PROTECTED = 3,
    DR_STATUS_NO_TARGET = 4,
    DR_STATUS_NO_TOOLSET = 5,
    DR_STATUS_NOT_DEBUGGING = 6,
    DR_STATUS_ALREADY_PRESENT = 7,
    DR_STATUS_INVALID_NAME = 8,
    DR_STATUS_NOT_FOUND = 9,
    DR_STATUS_DEBUGGING = 10,
    DR_STATUS_TARGET_EXECUTING = 11,
    DR_STATUS_TARGET_STOPPED = 12,
    DR_STATUS_PARSE_ERROR = 13,
    DR_STATUS_OUT_OF_RANGE = 14,
    DR_STATUS_BP_CANCELLED = 15,
    DR_STATUS_BP_BADADDRESS = 16,
    DR_STATUS_BP_NOTSUPPORTED = 17,
    DR_STATUS_BP_FAILED = 18,
    DR_STATUS_BP_REDEFINED = 19,
    DR_STATUS_BP_DISABLED = 20,
    DR_STATUS_BP_ENABLED = 21,
    DR_STATUS_BP_CREATED = 22,
    DR_STATUS_BP_DELETED = 23,
    DR_STATUS_BP_NOTFOUND = 24,
    DR_STATUS_BUILD_OK_WARNING = 25,
    DR_STATUS_BUILD_FAILED = 26,
    DR_STATUS_BUILD_CANCELLED = 27,
    DR_STATUS_NOT_SUPPORTED = 28,
    DR_STATUS_TIMEOUT = 29,
    DR_STATUS_UNEXPECTED_MSG = 30,
    DR_STATUS_VERIFY_FAILED = 31,
    DR_STATUS_NO_ADRMAP = 32,
    DR_STATUS_INFO = 33,
    DR_STATUS_NO_MEM_ACCESS = 34,
    DR_STATUS_FLASH_DOWNLOAD = 35,
    DR_STATUS_BUILDING = 36,
    DR_STATUS_HARDWARE = 37,
    DR_STATUS_SIMULATOR = 38,
    DR_STATUS_BUFFER_TOO_SMALL = 39
};

/* ------------------------------------------------------------------ */
/* Record enumerations                                                 */
/* ------------------------------------------------------------------ */

/* value types (TVAL.vType, AVTR.vtrType) */
enum {
    VTT_void = 0, VTT_bit = 1, VTT_char = 2, VTT_uchar = 3, VTT_int = 4, VTT_uint = 5,
    VTT_short = 6, VTT_ushort = 7, VTT_long = 8, VTT_ulong = 9, VTT_float = 10,
    VTT_double = 11, VTT_ptr = 12, VTT_union = 13, VTT_struct = 14, VTT_func = 15,
    VTT_string = 16, VTT_enum = 17, VTT_field = 18, VTT_int64 = 19, VTT_uint64 = 20
};

/* breakpoint types (BKPARM.eType, BKRSP.eType) */
enum { BRKTYPE_EXEC = 1, BRKTYPE_READ = 2, BRKTYPE_WRITE = 3, BRKTYPE_READWRITE = 4, BRKTYPE_COMPLEX = 5 };

/* breakpoint change kinds (BKCHG.eChange) */
enum { CHG_KILLBP = 1, CHG_ENABLEBP = 2, CHG_DISABLEBP = 3 };

/* stop reasons (BPREASON.eReason, a bit mask named by its lowest set bit) */
enum {
    STOPREASON_UNDEFINED = 0x000, STOPREASON_EXEC = 0x001, STOPREASON_READ = 0x002,
    STOPREASON_HIT_WRITE = 0x004, STOPREASON_HIT_COND = 0x008, STOPREASON_HIT_ESC = 0x010,
    STOPREASON_HIT_VIOLA = 0x020, STOPREASON_TIME_OVER = 0x040, STOPREASON_UNDEFINS = 0x080,
    STOPREASON_PABT = 0x100, STOPREASON_DABT = 0x200, STOPREASON_NONALIGN = 0x400
};

/* option items (TRNOPT.eOption) */
enum {
    OPT_LMISC = 1, OPT_CMISC = 2, OPT_AMISC = 3, OPT_CINCL = 4, OPT_AINCL = 5, OPT_CDEF = 6,
    OPT_ADEF = 7, OPT_CUNDEF = 8, OPT_AUNDEF = 9, OPT_COPTIMIZE = 10, OPT_CODEGEN = 11,
    OPT_MEMRANGES = 12, OPT_ASNMEMRANGES = 13
};

/* build completion codes (PRJDATA.nCode of PRJ_BUILD_COMPLETE) */
enum {
    BUILD_COMPLETE_OK = 1, BUILD_COMPLETE_WARNINGS = 2, BUILD_COMPLETE_ERRORS = 3,
    BUILD_COMPLETE_CANCELLED = 4, BUILD_COMPLETE_CLEANED = 5
};

/* progress kinds written by RAKO_ReadPBarQ */
enum { RAKO_PBAR_INIT = 0, RAKO_PBAR_TEXT = 1, RAKO_PBAR_SET = 2, RAKO_PBAR_STOP = 3 };

/* enumeration storage: fixed unit and slot sizes */
#define RAKO_SSTR_UNIT   260 /* PRJ_ENUM_GROUPS / PRJ_ENUM_FILES units */
#define RAKO_AVTR_UNIT   45  /* DBG_ENUM_VTR units */
#define RAKO_BKRSP_SLOT  540 /* DBG_ENUMERATE_BP slots */
#define RAKO_STACK_SLOT  48  /* DBG_ENUM_STACK slots */

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */

#pragma pack(push, 1)

/* One whole DRWIRE message: 32-byte header and up to 32768 data bytes. */
typedef struct DRWIRE_MSG {
    uint32_t nTotalLen;   /* data length + 32 */
    uint32_t nCode;       /* message code */
    uint32_t nDataLen;    /* bytes in aData */
    uint32_t nReserved1;
    uint32_t nReserved2;
    uint64_t nReserved3;
    uint32_t nReserved4;
    unsigned char aData[DRWIRE_MAX_DATA];
} DRWIRE_MSG;

/* Counted string. A request is 4 + nLen + 1 bytes; enumerations use 260-byte units. */
typedef struct SSTR {
    int32_t nLen; /* characters without the NUL; 0 or less: empty */
    char szStr[256];
} SSTR;

/* Typed value. value is read by vType: 32-bit integers and floats in bytes 4..7,
 * doubles and 64-bit integers in bytes 4..11. */
typedef struct TVAL {
    uint32_t vType;
    union {
        uint32_t u32;
        int32_t i32;
        float f;
        double d;
        uint64_t u64;
        int64_t i64;
        unsigned char raw[8];
    } value;
} TVAL;

/* Value with expression or register name. A request is 17 + str.nLen bytes. */
typedef struct VSET {
    TVAL val;
    SSTR str;
} VSET;

/* Memory access: request and answer of DBG_MEM_READ / DBG_MEM_WRITE (24 + nBytes). */
typedef struct AMEM {
    uint64_t nAddr;
    uint32_t nBytes;
    uint64_t nErrAddr;
    uint32_t nErr;
    unsigned char aBytes[1]; /* nBytes bytes */
} AMEM;

/* Serial channel transfer (8 + nCount). */
typedef struct SERIO {
    uint16_t nChannel;
    uint16_t nReserved;
    uint32_t nCount;
    unsigned char aBytes[1]; /* nCount bytes */
} SERIO;

/* Breakpoint creation request (20 + nExprLen + nCmdLen; the tester sends 1044 bytes). */
typedef struct BKPARM {
    uint32_t eType;
    uint32_t nCount;
    uint32_t nAccSize;
    uint32_t nExprLen; /* expression length including its NUL */
    uint32_t nCmdLen;  /* command length including its NUL; 1 when absent */
    char szText[1024]; /* expression then command, each NUL-terminated */
} BKPARM;

/* Breakpoint description (28 + nExprLen, at most 540). */
typedef struct BKRSP {
    uint32_t eType;
    uint32_t nCount;
    uint32_t bEnabled;
    uint32_t nTickMark;
    uint64_t nAddress;
    uint32_t nExprLen;
    char szExpr[512];
} BKRSP;

/* Breakpoint change request (40 bytes). */
typedef struct BKCHG {
    uint32_t eChange;
    uint32_t nTickMark;
    unsigned char aReserved[32];
} BKCHG;

/* Project data (8 + nLen). */
typedef struct PRJDATA {
    uint32_t nLen;
    uint32_t nCode;
    char szNames[1]; /* nLen bytes: NUL-terminated names or output text */
} PRJDATA;

/* Target option item (20 + n). Offsets count from szBuffer; 0 means absent. */
typedef struct TRNOPT {
    uint32_t eOption;
    uint32_t iTarget;
    uint32_t iGroup;
    uint32_t iFile;
    uint32_t iItem;
    char szBuffer[1]; /* byte 0 is 0; strings follow from offset 1 */
} TRNOPT;

/* Debug target selection (44 bytes). */
typedef struct DBGTGTOPT {
    uint32_t nFlags; /* bit 0: simulator */
    unsigned char aReserved[40];
} DBGTGTOPT;

/* Call-stack enumeration request (32 bytes). */
typedef struct iSTACKENUM {
    uint32_t nFlags;
    unsigned char aReserved[28];
} iSTACKENUM;

/* One call-stack entry (48 bytes). */
typedef struct STACKENUM {
    uint32_t nItem;
    uint64_t nAdr;
    uint64_t nRetAdr;
    unsigned char aReserved[28];
} STACKENUM;

/* Address-to-file/line request (40 bytes). */
typedef struct ADRMTFL {
    uint32_t nFlags; /* bit 0: full answer */
    uint64_t nAdr;
    unsigned char aReserved[28];
} ADRMTFL;

/* Address-to-file/line answer (40 + n). iFile / iFunc count from szText; 0 = absent. */
typedef struct AFLMAP {
    uint32_t nLine;
    uint64_t nAdr;
    uint32_t iFile;
    uint32_t iFunc;
    unsigned char aReserved[20];
    char szText[1];
} AFLMAP;

/* Show-code request and answer (40 bytes). */
typedef struct iSHOWSYNC {
    uint64_t nAdr;
    uint32_t nFlags; /* bit 0 asm, bit 1 hll, bit 2 asm result, bit 3 hll result */
    unsigned char aReserved[28];
} iSHOWSYNC;

/* Virtual-register enumeration request (32 bytes). */
typedef struct iVTRENUM {
    uint32_t nFlags; /* bit 0: include values */
    unsigned char aReserved[28];
} iVTRENUM;

/* One virtual register (44 + name; 45-byte units in enumerations). */
typedef struct AVTR {
    uint32_t bValue : 1;
    uint32_t vtrType : 8;
    uint32_t vtrFrq : 1;
    uint32_t vtrClock : 1;
    uint32_t vtrNo : 16;
    uint32_t nUnused : 5;
    unsigned char aReserved[28];
    TVAL value;
    char szName[1];
} AVTR;

/* Stop reason behind the prefix of the asynchronous DBG_STOP_EXECUTION (40 bytes). */
typedef struct BPREASON {
    unsigned char aReserved[12];
    uint32_t eReason;
    uint64_t nPC;
    uint64_t nAdr;
    uint32_t nBpNum;
    uint32_t nTickMark;
} BPREASON;

/* DBG_WAKE request (44 bytes), passed to the IDE unchanged. */
typedef struct iWAKE {
    unsigned char aBytes[44];
} iWAKE;

#pragma pack(pop)

/* ------------------------------------------------------------------ */
/* Callbacks                                                           */
/* ------------------------------------------------------------------ */

/* Types 1 and 2 run on the connection's worker thread. There, closing the
 * callback's own connection and RAKO_UnInit are refused with
 * RAKO_STATUS_INVALID_CONTEXT; closing another connection works (partners may
 * close each other when their IDEs go together), and that connection's own
 * callbacks may still be finishing when it returns. RAKO_CB_DISCONNECTED
 * comes once per loss, never for a close the host asked for. */
typedef void (RAKO_CALL *RAKO_NOTIFY_CB)(uint32_t userValue, int32_t type, void *data);
typedef void (RAKO_CALL *RAKO_LOG_CB)(const char *text, int32_t length);

/* What a callback may call. Three contexts:
 *   N  RAKO_CB_ASYNC_MSG and RAKO_CB_DISCONNECTED: on the connection's worker
 *      thread, no library lock held; while it runs nothing is received.
 *   C  RAKO_CB_BUILD_OUTPUT and RAKO_CB_PBAR: on the thread that issued the
 *      command, inside it, holding the connection's lock.
 *   L  the log callback: on the thread writing the entry (the worker or a
 *      commanding thread), holding the log's lock; entries are never mixed.
 * "own" is the connection the callback belongs to, "other" any other; IC is
 * RAKO_STATUS_INVALID_CONTEXT, returned at once with nothing sent.
 *
 *   export                              N              C            L
 *   RAKO_CloseConnection (own)          IC             IC           IC
 *   RAKO_CloseConnection (other)        works          IC           IC
 *   RAKO_UnInit                         IC at own (1)  IC           IC
 *   commands, RAKO_TxRxRaw (own)        IC             IC           IC
 *   commands, RAKO_TxRxRaw (other)      works          IC           IC
 *   RAKO_PRJ_BUILD_CANCEL               IC own (2)     works        IC own (2)
 *   RAKO_LogControl                     IC own (2)     works        IC own (2)
 *   RAKO_GetLastError                   works (3)      works        works (3)
 *   RAKO_ReadAsyncQ/ReadBuildQ/ReadPBarQ,
 *   RAKO_FlushAsyncQ                    works          no wait (4)  no wait (4)
 *   RAKO_GetBuildOutputSize/Output      so far (5)     so far (5)   so far (5)
 *
 * (1) Connections in lower slots are closed first; the library stays
 *     initialised. From C or L nothing is closed.
 * (2) On the connection's own worker thread; other connections work.
 * (3) Reports the calling thread's own record: the worker has none for its
 *     connection (IC) unless it issued commands there; a commanding thread
 *     sees its running command's record so far. Never waits for a command.
 * (4) The time-out is taken as 0: what is queued is returned, else
 *     RAKO_STATUS_TIMEOUT at once (the queues are filled by threads that
 *     may wait for the caller there). RAKO_ReadAsyncQ returns
 *     RAKO_STATUS_CALLBACK_IN_USE on a connection with a notification callback.
 * (5) The output collected so far, without waiting for a running command to
 *     end (outside callbacks these two wait for it). Calls made inside the
 *     log callback write no log entries. */

/* ------------------------------------------------------------------ */
/* Frame and registry                                                  */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_Init(int32_t lowPort, int32_t highPort);
/* Closes the connections in slot order as RAKO_CloseConnection does (without
 * the terminate request), waiting in the same way for commands still running
 * on them. From inside the notification callback it stops at the callback's
 * own connection with RAKO_STATUS_INVALID_CONTEXT: connections in lower slots
 * are closed by then, that one and the ones after it stay open, and the
 * library stays initialised. On success no callback of any connection runs
 * any more (it waits for those running, also for connections closed from
 * callbacks), and every thread waiting on a queue has returned. */
RAKO_API int32_t RAKO_CALL RAKO_UnInit(void);
RAKO_API void RAKO_CALL RAKO_Version(uint32_t *libVersion, uint32_t *protocolVersion);
/* A static English text for a library status (RAKO_STATUS_*), "unknown
 * status" for any other value; never null, never to be freed. Remote
 * statuses (DR_STATUS_*, from RAKO_GetLastError) are not library statuses.
 * Any thread, any time, no initialisation; does not block. */
RAKO_API const char *RAKO_CALL RAKO_StatusText(int32_t status);
RAKO_API int32_t RAKO_CALL RAKO_ConnHandleFromConnName(const char *name, int32_t *handle);
RAKO_API int32_t RAKO_CALL RAKO_GetLastError(int32_t h, uint32_t *command, uint32_t *status,
                                             char *text, int32_t textSize);

/* ------------------------------------------------------------------ */
/* Connections                                                         */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_OpenConnection(const char *name, int32_t *handle, int32_t *port,
                                               const char *idePath, int32_t mode,
                                               RAKO_NOTIFY_CB notify, uint32_t userValue,
                                               const char *logFile, unsigned char keepFile,
                                               RAKO_LOG_CB log);
/* With an IDE path, the IDE must take both connections of the open: if it
 * refuses the second, the open fails and the IDE it launched is ended. When a
 * launched IDE is lost, it is started once again; if that restart fails, the
 * connection stays lost (commands fail at once, no second RAKO_CB_DISCONNECTED)
 * until it is closed. */
/* Safe while another thread is inside a command on the same connection: the
 * close waits until that command has ended (by its answer, its time-out, or,
 * at once, by the loss of the IDE) and then closes; the command returns its own
 * result. A build or download waits up to 180 s for each of its messages;
 * RAKO_PRJ_BUILD_CANCEL from a third thread ends a build sooner. Commands that
 * other threads start on the handle meanwhile run before the close or return
 * RAKO_STATUS_FAILED after it; once the close has returned, a later open may
 * reuse the handle. From inside the notification callback:
 * RAKO_STATUS_INVALID_CONTEXT. After a successful GEN_EXIT the close waits
 * until the IDE has closed the stream (at most 1000 ms), then until an IDE the
 * library launched has ended (at most 4000 ms; then it is ended by force). A
 * restart in progress and a send stuck on an IDE that stopped reading end at
 * once. On return no callback of the connection runs any more, and threads
 * waiting on its queues have returned RAKO_STATUS_FAILED. */
RAKO_API int32_t RAKO_CALL RAKO_CloseConnection(int32_t h, unsigned char terminate);

/* ------------------------------------------------------------------ */
/* Raw transfer and host-side queues                                   */
/* ------------------------------------------------------------------ */

RAKO_API DRWIRE_MSG *RAKO_CALL RAKO_CreateMsg(DRWIRE_MSG *msg, uint32_t code, uint32_t dataLength,
                                              const void *data);
/* Every request (here and in the commands) is sent within the 5000 ms
 * response time-out: an IDE that takes nothing for that long (it stopped
 * reading) counts as lost: RAKO_STATUS_FAILED, one RAKO_CB_DISCONNECTED. */
RAKO_API int32_t RAKO_CALL RAKO_TxRxRaw(int32_t h, DRWIRE_MSG *msg);
/* The three queue readers: a wait, also one without limit (-1), ends with
 * RAKO_STATUS_FAILED, the status of a handle that names no connection, when
 * the connection is closed or the library shut down. */
RAKO_API int32_t RAKO_CALL RAKO_ReadAsyncQ(int32_t h, int32_t queue, DRWIRE_MSG *msg, int32_t timeoutMs);
RAKO_API int32_t RAKO_CALL RAKO_FlushAsyncQ(int32_t h, int32_t queue);
RAKO_API int32_t RAKO_CALL RAKO_ReadBuildQ(int32_t h, char *text, int32_t timeoutMs);
RAKO_API int32_t RAKO_CALL RAKO_ReadPBarQ(int32_t h, int32_t *kind, char *text, int32_t timeoutMs);
RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutputSize(int32_t h, uint32_t *size);
RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutput(int32_t h, char *buffer, uint32_t size);

/* ------------------------------------------------------------------ */
/* Traffic log                                                         */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_LogControl(int32_t h, unsigned char rawDump, unsigned char functionTrace);

/* ------------------------------------------------------------------ */
/* General commands                                                    */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_GEN_HIDE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_SHOW(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_RESTORE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_MINIMIZE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_MAXIMIZE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_LOCK(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_UNLOCK(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_DRWIRE_VERSION(int32_t h, uint32_t *major, uint32_t *minor);
RAKO_API int32_t RAKO_CALL RAKO_GEN_EXT_VERSION(void);

/* ------------------------------------------------------------------ */
/* Project commands                                                    */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_PRJ_LOAD(int32_t h, PRJDATA *d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLOSE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_GROUP(int32_t h, PRJDATA *d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_GROUP(int32_t h, PRJDATA *d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_FILE(int32_t h, PRJDATA *d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_FILE(int32_t h, PRJDATA *d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_OPTITEM(int32_t h, TRNOPT *o, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_OPTITEM(int32_t h, TRNOPT *o, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CMD_PROGRESS(int32_t h, void *data, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_DEBUG_TARGET(int32_t h, DBGTGTOPT *t);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_DEBUG_TARGET(int32_t h, DBGTGTOPT *t);
/* Enumerations: *count holds the capacity N on entry and the item count on success.
 * Groups and files: units of 260 bytes, at most N - 1 units (and items) are returned. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_GROUPS(int32_t h, SSTR *units, int32_t *index, int32_t *count);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_FILES(int32_t h, SSTR *group, uint32_t len, SSTR *units,
                                               int32_t *index, int32_t *count);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ACTIVE_FILES(int32_t h, uint32_t *value);

/* ------------------------------------------------------------------ */
/* Build and download                                                  */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD(int32_t h, unsigned char rebuild);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLEAN(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD_CANCEL(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_FLASH_DOWNLOAD(int32_t h);

/* ------------------------------------------------------------------ */
/* Debug run control                                                   */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_DBG_ENTER(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_EXIT(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_START_EXECUTION(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STOP_EXECUTION(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STATUS(int32_t h, int32_t *status);
RAKO_API int32_t RAKO_CALL RAKO_DBG_RESET(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_HLL(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INTO(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INSTRUCTION(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_OUT(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_WAKE(int32_t h, iWAKE *w);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SLEEP(int32_t h);

/* ------------------------------------------------------------------ */
/* Debug data access: len is both the request size and the answer capacity */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_DBG_CALC_EXPRESSION(int32_t h, VSET *v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_GET(int32_t h, VSET *v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_SET(int32_t h, VSET *v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_READ(int32_t h, AMEM *m, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_WRITE(int32_t h, AMEM *m, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_GET(int32_t h, SERIO *s, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_PUT(int32_t h, SERIO *s, uint32_t len);

/* ------------------------------------------------------------------ */
/* Breakpoints and debug enumerations                                  */
/* ------------------------------------------------------------------ */

RAKO_API int32_t RAKO_CALL RAKO_DBG_CREATE_BP(int32_t h, BKPARM *p, uint32_t len, BKRSP *rsp, uint32_t *rspLen);
RAKO_API int32_t RAKO_CALL RAKO_DBG_CHANGE_BP(int32_t h, BKCHG *c, uint32_t len, BKRSP *rsp, uint32_t *rspLen);
/* N slots of 540 bytes; at most N - 1 breakpoints are returned. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUMERATE_BP(int32_t h, BKRSP *slots, int32_t *index, int32_t *count);
/* N slots of 48 bytes; at most N stack entries are returned. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_STACK(int32_t h, iSTACKENUM *req, STACKENUM *slots, int32_t *count);
/* N units of 45 bytes; at most N - 1 units of registers are returned. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_VTR(int32_t h, iVTRENUM *req, AVTR *units, int32_t *index, int32_t *count);
RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_TOFILELINE(int32_t h, ADRMTFL *req, AFLMAP *answer, uint32_t *len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_SHOWCODE(int32_t h, iSHOWSYNC *s);

#ifdef __cplusplus
}
#endif

#endif /* RAKO_H */
