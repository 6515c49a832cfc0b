/*
 * RAKO - remote control of the Dralo IDE over DRWIRE.
 *
 * The only header a host program includes. Valid C99 and C++.
 * Every record is packed and little-endian, exactly as it travels on the wire.
 *
 * Conventions of the reference comments at each export
 * ----------------------------------------------------
 * Results. Every export returns a library status (RAKO_STATUS_*; English
 * text from RAKO_StatusText) unless its comment says otherwise. An export
 * that acts on a connection first checks, in this order:
 *   1. the library is initialised, else RAKO_STATUS_NOT_INIT;
 *   2. the handle (0..9) names an open connection, else RAKO_STATUS_FAILED;
 *   3. where the comment says "worker check": the caller is not the
 *      connection's worker thread, i.e. not inside its notification
 *      callback, else RAKO_STATUS_INVALID_CONTEXT (nothing is sent).
 *      Commands, RAKO_TxRxRaw and RAKO_CloseConnection also refuse a thread
 *      inside a build-output, progress or log callback (see "What a
 *      callback may call" at the callback types).
 * These three results are not repeated at each export.
 *
 * Threads. Any host thread may call any export; calls on different
 * connections run in parallel. Each connection has one worker thread of the
 * library that reads the IDE's messages; it runs the notification callback
 * for RAKO_CB_ASYNC_MSG and RAKO_CB_DISCONNECTED, and the log callback for
 * received messages. RAKO_CB_BUILD_OUTPUT and RAKO_CB_PBAR run on the host
 * thread inside the command that produced them.
 *
 * Commands (RAKO_GEN_*, RAKO_PRJ_*, RAKO_DBG_*, except RAKO_GEN_EXT_VERSION
 * and RAKO_PRJ_BUILD_CANCEL) have the worker check and run one at a time per
 * connection: a command first waits, without a limit, until a command of
 * another thread on the same connection has ended. It then clears the
 * calling thread's error record, sends its request and waits up to 5000 ms
 * for the IDE's response. The send is bounded by the same 5000 ms: an IDE
 * that takes nothing for that long (it stopped reading) counts as lost
 * (RAKO_STATUS_FAILED, one RAKO_CB_DISCONNECTED).
 *   Simple commands end there.
 *   Complex commands then wait for their completion message: up to 10 s or
 *   180 s per message, as stated at each; every message that arrives in the
 *   meantime restarts the wait, so there is no overall limit. Message boxes
 *   the IDE raises meanwhile (DR_MSGBOX_MSG) add their text to the error
 *   record. Where stated, GEN_CPLX_COMPLETE is sent afterwards; its outcome
 *   changes neither the result nor the error record.
 *   "Leaves debug mode": before its request the command stops the target and
 *   ends a debug session quietly, ignoring the outcome (an IDE that is not
 *   debugging simply refuses).
 * Owed answers. A response is matched to the request it answers: the IDE
 * answers in order, and each response names its command. An answer is
 * waited for at most 10000 ms from when its request went out: 5000 ms by
 * its command, and after the command's time-out (or a close) for the rest
 * as an owed answer, which is dropped when it comes (the log shows it) and
 * never taken for another command's. An owed answer is forgotten earlier
 * once the answer to a later request has come (the IDE went past it). A
 * command whose code is that of an owed answer (the two answers could not
 * be told apart) first waits up to 2500 ms of its 5000 ms until that answer
 * has come or is forgotten, and only then sends, keeping the rest for its
 * own answer; if it is still owed then, the command returns
 * RAKO_STATUS_TIMEOUT with nothing sent. So a command completes with its own
 * answer or fails, never takes longer than 5000 ms for its exchange, and an
 * answer that never comes fails at most the next two commands of its code
 * (those started while it is owed). RAKO_TxRxRaw and RAKO_PRJ_BUILD_CANCEL
 * take part in this as commands do.
 * Results common to every command:
 *   RAKO_STATUS_SUCCESS          the IDE answered with status 0 (and, for a
 *                                complex command, its completion succeeded)
 *   RAKO_STATUS_INVALID_PARAM    a required pointer is null or a required
 *                                length is 0, or the request exceeds
 *                                DRWIRE_MAX_DATA bytes: nothing is sent (not
 *                                even the leaving of debug mode) and the
 *                                error record keeps the previous command's
 *                                entry
 *   RAKO_STATUS_TIMEOUT          no response within 5000 ms, or no completion
 *                                message within the per-message time-out
 *   RAKO_STATUS_FAILED           not connected, the send failed, the connection
 *                                was lost during the wait, a close of the
 *                                connection has begun, or the response
 *                                answered another command
 *   RAKO_STATUS_COMMAND_ERROR    the IDE answered with a remote status other
 *                                than 0 (DR_STATUS_*)
 *   RAKO_STATUS_BUFFER_TOO_SMALL (commands that return an answer) the answer
 *                                is longer than the capacity given; the host's
 *                                buffer and length are left unchanged
 * Every failure but INVALID_PARAM leaves the command, the remote status and a
 * line of text in the calling thread's error record (RAKO_GetLastError).
 *
 * Buffers. The host owns every buffer it passes; the library uses it only
 * during the call and keeps no pointer to it. Data handed to a callback is
 * valid only during that call: copy what you keep.
 */
#ifndef RAKO_H
#define RAKO_H

#include <stdint.h>

/* The interface keeps its own names: exports, records and fields as hosts
 * know them (record fields carry type prefixes). */
/* NOLINTBEGIN(readability-identifier-naming) */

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

#define DRWIRE_HEADER_SIZE 32u
#define DRWIRE_MAX_DATA    32768u
#define DRWIRE_MAX_MSG     (DRWIRE_HEADER_SIZE + DRWIRE_MAX_DATA) /* 32800 */
#define DRWIRE_PREFIX_SIZE 8u                                     /* command word + status in responses and reports */

#define RAKO_MAX_CONNECTIONS 10
#define RAKO_TEXT_BUFFER_MIN 1024 /* text buffers of RAKO_ReadBuildQ / RAKO_ReadPBarQ */
#define RAKO_ERROR_TEXT_MAX  1024 /* per-thread error text, terminator included */

/* ------------------------------------------------------------------ */
/* Library status codes (result of every export)                       */
/* ------------------------------------------------------------------ */

/* X(name, value, text): every library status once; RAKO_StatusText returns
 * the text. A host may expand the list itself, e.g. into a switch. */
#define RAKO_STATUS_MAP(X)                                                                              \
  X(SUCCESS, 0, "success")                                                                              \
  X(FAILED, 1, "failed: invalid or closed handle, failed open or exchange, or unexpected answer")       \
  X(NOT_SUPPORTED, 2, "operation not supported")                                                        \
  X(NOT_INIT, 3, "library not initialised: RAKO_Init has not succeeded")                                \
  X(TIMEOUT, 4, "timed out")                                                                            \
  X(INVALID_CONTEXT, 5, "not allowed from this thread or callback, or no error record for this thread") \
  X(INVALID_PARAM, 6, "invalid parameter: a required pointer is null or a value is out of range")       \
  X(BUFFER_TOO_SMALL, 7, "buffer too small for the result")                                             \
  X(CALLBACK_IN_USE, 8, "queues not filled: a notification callback is registered")                     \
  X(COMMAND_ERROR, 9, "the IDE reported an error: details from RAKO_GetLastError")

#define RAKO_STATUS_ENUMERATOR_(name, value, text) RAKO_STATUS_##name = value,
enum { RAKO_STATUS_MAP(RAKO_STATUS_ENUMERATOR_) };
#undef RAKO_STATUS_ENUMERATOR_

/* Notification callback types (RAKO_NOTIFY_CB); data is valid only during
 * the call. */
enum {
    /* Worker thread. data: the DRWIRE_MSG of a notification (a code marked 1
     * in RAKO_MESSAGE_MAP), header and data as received. */
    RAKO_CB_ASYNC_MSG = 1,
    /* Worker thread. data: int32_t * to the connection's handle. The IDE
     * went away without a close; reported once per loss. */
    RAKO_CB_DISCONNECTED = 2,
    /* The thread inside RAKO_PRJ_BUILD / RAKO_PRJ_CLEAN. data: the
     * PRJ_BUILD_OUTPUT DRWIRE_MSG, a PRJDATA at data offset 0 with nLen
     * bytes of text in szNames (not terminated). The same message also comes
     * as RAKO_CB_ASYNC_MSG on the worker thread. */
    RAKO_CB_BUILD_OUTPUT = 3,
    /* The thread inside RAKO_DBG_ENTER / RAKO_PRJ_FLASH_DOWNLOAD. data: the
     * progress report, an ASYNC_MSG whose first data word is a PRJ_PBAR_*
     * code (text length at data offset 16, text from offset 20). It also
     * comes as RAKO_CB_ASYNC_MSG on the worker thread. */
    RAKO_CB_PBAR = 4
};

/* Connection modes (RAKO_OpenConnection), passed to a launched IDE as -j */
enum { RAKO_MODE_NORMAL = 0, RAKO_MODE_LABVIEW = 1 };

/* ------------------------------------------------------------------ */
/* DRWIRE message codes                                                */
/* ------------------------------------------------------------------ */

/* X(name, value, notification): every DRWIRE message code once, in code
 * order. notification is 1 for the codes that the library routes as
 * notifications when they arrive (to the notification callback or the
 * asynchronous queues, and to a command that awaits them), 0 for the codes
 * the library sends and for CMD_RESPONSE. A host may expand the list itself,
 * e.g. into a table of names. */
#define RAKO_MESSAGE_MAP(X)               \
  /* general */                           \
  X(NULL_CMD, 0x0000, 0)                  \
  X(GEN_GET_VERSION, 0x0001, 0)           \
  X(GEN_UI_UNLOCK, 0x0002, 0)             \
  X(GEN_UI_LOCK, 0x0003, 0)               \
  X(GEN_HIDE, 0x0004, 0)                  \
  X(GEN_SHOW, 0x0005, 0)                  \
  X(GEN_RESTORE, 0x0006, 0)               \
  X(GEN_MINIMIZE, 0x0007, 0)              \
  X(GEN_MAXIMIZE, 0x0008, 0)              \
  X(GEN_EXIT, 0x0009, 0)                  \
  X(GEN_GET_EXTVERSION, 0x000A, 0)        \
  X(GEN_CPLX_COMPLETE, 0x000C, 0)         \
  /* project */                           \
  X(PRJ_LOAD, 0x1000, 0)                  \
  X(PRJ_CLOSE, 0x1001, 0)                 \
  X(PRJ_ADD_GROUP, 0x1002, 0)             \
  X(PRJ_DEL_GROUP, 0x1003, 0)             \
  X(PRJ_ADD_FILE, 0x1004, 0)              \
  X(PRJ_DEL_FILE, 0x1005, 0)              \
  X(PRJ_BUILD, 0x1006, 0)                 \
  X(PRJ_REBUILD, 0x1007, 0)               \
  X(PRJ_CLEAN, 0x1008, 0)                 \
  X(PRJ_BUILD_CANCEL, 0x1009, 0)          \
  X(PRJ_FLASH_DOWNLOAD, 0x100A, 0)        \
  X(PRJ_GET_DEBUG_TARGET, 0x100B, 0)      \
  X(PRJ_SET_DEBUG_TARGET, 0x100C, 0)      \
  X(PRJ_GET_OPTITEM, 0x100D, 0)           \
  X(PRJ_SET_OPTITEM, 0x100E, 0)           \
  X(PRJ_ENUM_GROUPS, 0x100F, 0)           \
  X(PRJ_ENUM_FILES, 0x1010, 0)            \
  X(PRJ_CMD_PROGRESS, 0x1011, 0)          \
  X(PRJ_ACTIVE_FILES, 0x1012, 0)          \
  X(PRJ_FLASH_ERASE, 0x1013, 0)           \
  /* debug */                             \
  X(DBG_ENTER, 0x2000, 0)                 \
  X(DBG_EXIT, 0x2001, 0)                  \
  X(DBG_START_EXECUTION, 0x2002, 0)       \
  X(DBG_STOP_EXECUTION, 0x2003, 0)        \
  X(DBG_STATUS, 0x2004, 0)                \
  X(DBG_RESET, 0x2005, 0)                 \
  X(DBG_STEP_HLL, 0x2006, 0)              \
  X(DBG_STEP_INTO, 0x2007, 0)             \
  X(DBG_STEP_INSTRUCTION, 0x2008, 0)      \
  X(DBG_STEP_OUT, 0x2009, 0)              \
  X(DBG_CALC_EXPRESSION, 0x200A, 0)       \
  X(DBG_MEM_READ, 0x200B, 0)              \
  X(DBG_MEM_WRITE, 0x200C, 0)             \
  X(DBG_TIME_INFO, 0x200D, 0)             \
  X(DBG_SET_CALLBACK, 0x200E, 0)          \
  X(DBG_VTR_GET, 0x200F, 0)               \
  X(DBG_VTR_SET, 0x2010, 0)               \
  X(DBG_SERIAL_GET, 0x2011, 0)            \
  X(DBG_SERIAL_PUT, 0x2012, 0)            \
  X(DBG_VERIFY_CODE, 0x2013, 0)           \
  X(DBG_CREATE_BP, 0x2014, 0)             \
  X(DBG_ENUMERATE_BP, 0x2015, 0)          \
  X(DBG_CHANGE_BP, 0x2016, 1)             \
  X(DBG_ENUM_SYMTP, 0x2017, 0)            \
  X(DBG_ADR_TOFILELINE, 0x2018, 0)        \
  X(DBG_ENUM_STACK, 0x2019, 0)            \
  X(DBG_ENUM_VTR, 0x201A, 0)              \
  X(DBG_ADR_SHOWCODE, 0x201C, 0)          \
  X(DBG_WAKE, 0x201D, 0)                  \
  X(DBG_SLEEP, 0x201E, 0)                 \
  X(DR_MSGBOX_MSG, 0x201F, 0)             \
  /* response and asynchronous report */  \
  X(CMD_RESPONSE, 0x3000, 0)              \
  X(ASYNC_MSG, 0x4000, 1)                 \
  /* direct notifications */              \
  X(PRJ_BUILD_COMPLETE, 0x5000, 1)        \
  X(PRJ_BUILD_OUTPUT, 0x5001, 1)          \
  X(DBG_CALLBACK, 0x5002, 1)              \
  X(DBG_BP_ENUM_START, 0x5004, 1)         \
  X(DBG_BP_ENUMERATED, 0x5005, 1)         \
  X(DBG_BP_ENUM_END, 0x5006, 1)           \
  X(PRJ_ENUM_GROUPS_START, 0x5007, 1)     \
  X(PRJ_ENUM_GROUPS_ENU, 0x5008, 1)       \
  X(PRJ_ENUM_GROUPS_END, 0x5009, 1)       \
  X(PRJ_ENUM_FILES_START, 0x500A, 1)      \
  X(PRJ_ENUM_FILES_ENU, 0x500B, 1)        \
  X(PRJ_ENUM_FILES_END, 0x500C, 1)        \
  X(PRJ_PBAR_INIT, 0x500D, 1)             \
  X(PRJ_PBAR_STOP, 0x500E, 1)             \
  X(PRJ_PBAR_SET, 0x500F, 1)              \
  X(PRJ_PBAR_TEXT, 0x5010, 1)             \
  X(DBG_ENUM_SYMTP_START, 0x5011, 1)      \
  X(DBG_ENUM_SYMTP_ENU, 0x5012, 1)        \
  X(DBG_ENUM_SYMTP_END, 0x5013, 1)        \
  X(DBG_ENUM_STACK_START, 0x5014, 1)      \
  X(DBG_ENUM_STACK_ENU, 0x5015, 1)        \
  X(DBG_ENUM_STACK_END, 0x5016, 1)        \
  X(DBG_ENUM_VTR_START, 0x5017, 1)        \
  X(DBG_ENUM_VTR_ENU, 0x5018, 1)          \
  X(DBG_ENUM_VTR_END, 0x5019, 1)          \
  X(VNT_MESSAGE, 0x6000, 1)               \
  X(VNT_INCOMPATIBLE, 0x6001, 1)          \
  /* test codes: named in the log only */ \
  X(TST_1, 0xFF00, 0)                     \
  X(TST_2, 0xFF01, 0)                     \
  X(TST_3, 0xFF02, 0)                     \
  X(TST_4, 0xFF03, 0)                     \
  X(TST_5, 0xFF04, 0)                     \
  X(TST_6, 0xFF05, 0)                     \
  X(TST_7, 0xFF06, 0)                     \
  X(TST_8, 0xFF07, 0)                     \
  X(TST_9, 0xFF08, 0)                     \
  X(TST_10, 0xFF09, 0)

#define RAKO_MESSAGE_ENUMERATOR_(name, value, notification) name = value,
enum { RAKO_MESSAGE_MAP(RAKO_MESSAGE_ENUMERATOR_) };
#undef RAKO_MESSAGE_ENUMERATOR_

/* ------------------------------------------------------------------ */
/* Remote status codes (status word of responses and reports)          */
/* ------------------------------------------------------------------ */

/* X(name, value): every remote status once, in value order. The traffic log
 * names 0 "OK" and the others DR_STATUS_<name>. A host may expand the list
 * itself, e.g. into a table of names. */
#define RAKO_REMOTE_STATUS_MAP(X) \
  X(SUCCESS, 0)                   \
  X(FAILED, 1)                    \
  X(NO_PROJECT, 2)                \
  X(WRITE_PROTECTED, 3)           \
  X(NO_TARGET, 4)                 \
  X(NO_TOOLSET, 5)                \
  X(NOT_DEBUGGING, 6)             \
  X(ALREADY_PRESENT, 7)           \
  X(INVALID_NAME, 8)              \
  X(NOT_FOUND, 9)                 \
  X(DEBUGGING, 10)                \
  X(TARGET_EXECUTING, 11)         \
  X(TARGET_STOPPED, 12)           \
  X(PARSE_ERROR, 13)              \
  X(OUT_OF_RANGE, 14)             \
  X(BP_CANCELLED, 15)             \
  X(BP_BADADDRESS, 16)            \
  X(BP_NOTSUPPORTED, 17)          \
  X(BP_FAILED, 18)                \
  X(BP_REDEFINED, 19)             \
  X(BP_DISABLED, 20)              \
  X(BP_ENABLED, 21)               \
  X(BP_CREATED, 22)               \
  X(BP_DELETED, 23)               \
  X(BP_NOTFOUND, 24)              \
  X(BUILD_OK_WARNING, 25)         \
  X(BUILD_FAILED, 26)             \
  X(BUILD_CANCELLED, 27)          \
  X(NOT_SUPPORTED, 28)            \
  X(TIMEOUT, 29)                  \
  X(UNEXPECTED_MSG, 30)           \
  X(VERIFY_FAILED, 31)            \
  X(NO_ADRMAP, 32)                \
  X(INFO, 33)                     \
  X(NO_MEM_ACCESS, 34)            \
  X(FLASH_DOWNLOAD, 35)           \
  X(BUILDING, 36)                 \
  X(HARDWARE, 37)                 \
  X(SIMULATOR, 38)                \
  X(BUFFER_TOO_SMALL, 39)

#define RAKO_REMOTE_STATUS_ENUMERATOR_(name, value) DR_STATUS_##name = value,
enum { RAKO_REMOTE_STATUS_MAP(RAKO_REMOTE_STATUS_ENUMERATOR_) };
#undef RAKO_REMOTE_STATUS_ENUMERATOR_

/* ------------------------------------------------------------------ */
/* Record enumerations                                                 */
/* ------------------------------------------------------------------ */

/* value types (TVAL.vType, AVTR.vtrType) */
enum {
    VTT_void = 0,
    VTT_bit = 1,
    VTT_char = 2,
    VTT_uchar = 3,
    VTT_int = 4,
    VTT_uint = 5,
    VTT_short = 6,
    VTT_ushort = 7,
    VTT_long = 8,
    VTT_ulong = 9,
    VTT_float = 10,
    VTT_double = 11,
    VTT_ptr = 12,
    VTT_union = 13,
    VTT_struct = 14,
    VTT_func = 15,
    VTT_string = 16,
    VTT_enum = 17,
    VTT_field = 18,
    VTT_int64 = 19,
    VTT_uint64 = 20
};

/* breakpoint types (BKPARM.eType, BKRSP.eType) */
enum { BRKTYPE_EXEC = 1, BRKTYPE_READ = 2, BRKTYPE_WRITE = 3, BRKTYPE_READWRITE = 4, BRKTYPE_COMPLEX = 5 };

/* breakpoint change kinds (BKCHG.eChange) */
enum { CHG_KILLBP = 1, CHG_ENABLEBP = 2, CHG_DISABLEBP = 3 };

/* stop reasons (BPREASON.eReason, a bit mask named by its lowest set bit) */
enum {
    STOPREASON_UNDEFINED = 0x000,
    STOPREASON_EXEC = 0x001,
    STOPREASON_READ = 0x002,
    STOPREASON_HIT_WRITE = 0x004,
    STOPREASON_HIT_COND = 0x008,
    STOPREASON_HIT_ESC = 0x010,
    STOPREASON_HIT_VIOLA = 0x020,
    STOPREASON_TIME_OVER = 0x040,
    STOPREASON_UNDEFINS = 0x080,
    STOPREASON_PABT = 0x100,
    STOPREASON_DABT = 0x200,
    STOPREASON_NONALIGN = 0x400
};

/* option items (TRNOPT.eOption) */
enum {
    OPT_LMISC = 1,
    OPT_CMISC = 2,
    OPT_AMISC = 3,
    OPT_CINCL = 4,
    OPT_AINCL = 5,
    OPT_CDEF = 6,
    OPT_ADEF = 7,
    OPT_CUNDEF = 8,
    OPT_AUNDEF = 9,
    OPT_COPTIMIZE = 10,
    OPT_CODEGEN = 11,
    OPT_MEMRANGES = 12,
    OPT_ASNMEMRANGES = 13
};

/* build completion codes (PRJDATA.nCode of PRJ_BUILD_COMPLETE) */
enum {
    BUILD_COMPLETE_OK = 1,
    BUILD_COMPLETE_WARNINGS = 2,
    BUILD_COMPLETE_ERRORS = 3,
    BUILD_COMPLETE_CANCELLED = 4,
    BUILD_COMPLETE_CLEANED = 5
};

/* progress kinds written by RAKO_ReadPBarQ */
enum { RAKO_PBAR_INIT = 0, RAKO_PBAR_TEXT = 1, RAKO_PBAR_SET = 2, RAKO_PBAR_STOP = 3 };

/* enumeration storage: fixed unit and slot sizes */
#define RAKO_SSTR_UNIT  260 /* PRJ_ENUM_GROUPS / PRJ_ENUM_FILES units */
#define RAKO_AVTR_UNIT  45  /* DBG_ENUM_VTR units */
#define RAKO_BKRSP_SLOT 540 /* DBG_ENUMERATE_BP slots */
#define RAKO_STACK_SLOT 48  /* DBG_ENUM_STACK slots */

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */

#pragma pack(push, 1)

/* One whole DRWIRE message: 32-byte header and up to 32768 data bytes. */
typedef struct DRWIRE_MSG {
    uint32_t nTotalLen; /* data length + 32 */
    uint32_t nCode;     /* message code */
    uint32_t nDataLen;  /* bytes in aData */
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

/* Notification callback, given to RAKO_OpenConnection. userValue: the value
 * given there; type: RAKO_CB_*; data: as listed at RAKO_CB_* (valid only
 * during the call). Types 1 and 2 run on the connection's worker thread:
 * while the callback runs no message of that connection is received, and
 * the exports with the worker check refuse it with
 * RAKO_STATUS_INVALID_CONTEXT. There, closing the callback's own connection
 * and RAKO_UnInit are refused with RAKO_STATUS_INVALID_CONTEXT; closing
 * another connection works (partners may close each other when their IDEs
 * go together), and that connection's own callbacks may still be finishing
 * when it returns. RAKO_CB_DISCONNECTED comes once per loss, never for a
 * close the host asked for. Types 3 and 4 run on the thread inside the
 * build, clean, download or debug-entry command. Return promptly. */
typedef void(RAKO_CALL* RAKO_NOTIFY_CB)(uint32_t userValue, int32_t type, void* data);
/* Traffic log callback, given to RAKO_OpenConnection: one entry per call,
 * text of length characters (zero-terminated as well; no leading or trailing
 * line feed), valid only during the call. Runs on the thread that writes the
 * entry: a host thread for calls and the messages it sends, the worker
 * thread for received messages. Entries from inside the callback itself are
 * not written. */
typedef void(RAKO_CALL* RAKO_LOG_CB)(const char* text, int32_t length);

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
 *   commands, RAKO_TxRxRaw (other)      works (6)      IC           IC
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
 *     log callback write no log entries.
 * (6) Its answer is read by the other connection's worker. While that
 *     worker's own notification callback is inside a command (on this
 *     connection or any other), the command is refused with IC at once: two
 *     callbacks that command each other's connection could otherwise never
 *     be answered. Of two such callbacks one is answered and the other
 *     refused. */

/* ------------------------------------------------------------------ */
/* Frame and registry                                                  */
/* ------------------------------------------------------------------ */

/* Initialises the library: starts the sockets layer and builds the pool of
 * ports that RAKO_OpenConnection takes from when the host names none.
 * lowPort, highPort: both in 1..65535, highPort >= lowPort, at most 10 ports
 * (highPort - lowPort <= 9); both 0 give an empty pool.
 * SUCCESS; also when already initialised, and then the arguments are not
 * looked at and the first pool stays. FAILED for any other port range, or
 * when the sockets layer does not start (on Windows after a message box);
 * the library then stays uninitialised. Any thread; does not block. */
RAKO_API int32_t RAKO_CALL RAKO_Init(int32_t lowPort, int32_t highPort);
/* Closes every connection in slot order as RAKO_CloseConnection does
 * (without the terminate request), waiting in the same way for commands
 * still running on them, then stops the sockets layer: the library is
 * uninitialised and a later RAKO_Init starts from an empty table.
 * SUCCESS, also when not initialised. On success no callback of any
 * connection runs any more (it waits for those running, also for
 * connections closed from callbacks), and every thread waiting on a queue
 * has returned. From inside the notification callback it stops at the
 * callback's own connection with RAKO_STATUS_INVALID_CONTEXT: connections
 * in lower slots are closed by then, that one and the ones after it stay
 * open, and the library stays initialised; from a build-output, progress or
 * log callback it is refused at once. Blocks as long as those closes take. */
RAKO_API int32_t RAKO_CALL RAKO_UnInit(void);
/* Writes RAKO_LIB_VERSION and RAKO_PROTOCOL_VERSION (major * 100 + minor)
 * through each pointer that is not null. No result; needs no
 * initialisation; any thread; does not block. */
RAKO_API void RAKO_CALL RAKO_Version(uint32_t* libVersion, uint32_t* protocolVersion);
/* A static English text for a library status (RAKO_STATUS_*), "unknown
 * status" for any other value; never null, never to be freed. Remote
 * statuses (DR_STATUS_*, from RAKO_GetLastError) are not library statuses.
 * Any thread, any time, no initialisation; does not block. */
RAKO_API const char* RAKO_CALL RAKO_StatusText(int32_t status);
/* The name of a message code as this header spells it ("PRJ_LOAD"), the
 * name the traffic log prints; "UNKNOWN_COMMAND ???" for a code the header
 * does not list. Static, never null, never to be freed; any thread, any
 * time, no initialisation; does not block. */
RAKO_API const char* RAKO_CALL RAKO_MessageName(uint32_t code);
/* The name of a remote status (DR_STATUS_*, from RAKO_GetLastError) as the
 * traffic log prints it: "OK" for 0, "DR_STATUS_" and the header's name for
 * the others it lists ("DR_STATUS_NOT_FOUND"), "DR_STATUS_???" for any other
 * value. A name that ends in "???" (here and in RAKO_MessageName) marks a
 * value without a name. Static, never null, never to be freed; any thread,
 * any time, no initialisation; does not block. */
RAKO_API const char* RAKO_CALL RAKO_RemoteStatusName(uint32_t status);
/* Finds a connection by name, or validates a handle.
 * name not null: *handle (out) receives the first handle, in slot order,
 * whose connection name is a prefix of name (the name given at open, at most
 * 1023 characters kept; one opened with an empty name matches every name,
 * one opened with a null name none); SUCCESS, or FAILED with *handle = -1.
 * name null: *handle (in) is checked; SUCCESS when it names an open
 * connection, else FAILED.
 * A null handle pointer: FAILED. Check 1 only; any thread, callbacks
 * included; does not block. */
RAKO_API int32_t RAKO_CALL RAKO_ConnHandleFromConnName(const char* name, int32_t* handle);
/* The error record of the calling thread's last command on connection h.
 * command (out): the message code the error concerns, 0 after a simple
 * command that succeeded; status (out): the remote status (DR_STATUS_*, 0 =
 * none); text (out): the host's buffer of textSize bytes, receiving the
 * record's lines, each ended by a line feed, cut to
 * min(textSize, RAKO_ERROR_TEXT_MAX) - 1 characters and zero-terminated.
 * The record stays until the same thread's next command on h; reading it
 * does not clear it. Builds, cleans and downloads that ran to their end
 * return SUCCESS and leave the outcome here (e.g. PRJ_BUILD_COMPLETE,
 * DR_STATUS_BUILD_FAILED, "Build failed with errors").
 * SUCCESS; INVALID_PARAM for a null pointer or textSize < 1;
 * INVALID_CONTEXT when this thread has issued no command on h.
 * No worker check (may be called from any callback); never waits for a
 * command of another thread. A record lives until its thread ends or the
 * connection is closed. */
RAKO_API int32_t RAKO_CALL RAKO_GetLastError(int32_t h, uint32_t* command, uint32_t* status, char* text,
                                             int32_t textSize);

/* ------------------------------------------------------------------ */
/* Connections                                                         */
/* ------------------------------------------------------------------ */

/* Opens a connection to the IDE at 127.0.0.1:port and returns its handle.
 * name (in, may be null): for RAKO_ConnHandleFromConnName; copied.
 * handle (out): the new handle 0..9; -1 when the open fails after a slot
 *   and a port were found (left untouched when none was).
 * port (in/out, may be null): a non-zero port is used as given; null or 0
 *   takes the lowest free port of the pool; on success receives the port.
 * idePath (in, may be null): empty or null connects to an IDE that already
 *   runs. Otherwise the library launches "<idePath>" -j<mode> -s<port>
 *   (after asking an IDE already listening on the port to exit; a program
 *   that still holds the port 1000 ms later fails the open), waits up to
 *   10 s for it to be ready (it accepts on the port while it still runs; its
 *   exit fails the open at once), connects, and ends that process when the
 *   connection is closed. The IDE must take both connections of the open
 *   (the first, refused or not, only asks an IDE already there to exit): if
 *   it refuses the second, the open fails and the IDE it launched is ended.
 *   After a loss of the connection the library launches the IDE once more
 *   and reconnects; if that restart fails (also when the new connection
 *   ends within 1000 ms without having brought a byte), the connection
 *   stays lost (commands fail at once, no second RAKO_CB_DISCONNECTED) until
 *   it is closed. A restarted IDE that stayed connected longer is lost,
 *   reported and restarted like the first. The path must name an existing file.
 * mode: RAKO_MODE_NORMAL or RAKO_MODE_LABVIEW.
 * notify (may be null), userValue: the notification callback. With it, every
 *   notification goes to the callback and the asynchronous queues stay empty.
 * logFile (in, may be null or empty): traffic log file; keepFile not 0
 *   appends to an existing file, 0 creates it empty; a file that cannot be
 *   opened is skipped silently. log (may be null): the log callback.
 * SUCCESS; NOT_INIT; INVALID_PARAM for a null handle pointer; FAILED for
 * everything else (no free port or slot, bad mode or path, no IDE reached).
 * Any thread. Without idePath: one connect attempt (refused at once when
 * nothing listens). With idePath: up to 10 s for the launched IDE, plus the
 * exit of an IDE that already listened on the port. */
RAKO_API int32_t RAKO_CALL RAKO_OpenConnection(const char* name, int32_t* handle, int32_t* port, const char* idePath,
                                               int32_t mode, RAKO_NOTIFY_CB notify, uint32_t userValue,
                                               const char* logFile, unsigned char keepFile, RAKO_LOG_CB log);
/* Closes connection h and frees its handle and its pool port. When
 * terminate is not 0 or the library launched the IDE, it first asks the IDE
 * to exit (GEN_EXIT, which leaves debug mode first). After a successful
 * GEN_EXIT the close waits until the IDE has closed the stream (at most
 * 1000 ms), then until an IDE the library launched has ended (at most
 * 4000 ms; then it is ended by force). Otherwise only the socket is closed.
 * A restart in progress and a send stuck on an IDE that stopped reading end
 * at once. On return no callback of the connection runs any more, and
 * threads waiting on its queues have returned RAKO_STATUS_FAILED. SUCCESS.
 * Worker check.
 * Safe while another thread is inside a command on the same connection.
 * Once the close has begun, no command starts on the connection any more
 * (commands and RAKO_TxRxRaw return RAKO_STATUS_FAILED at once, as on a
 * closed connection), and a command waiting for its response ends at once
 * with RAKO_STATUS_FAILED, as for a loss of the IDE (its answer is owed).
 * A complex command waiting for its completion is waited for: a build or
 * download waits up to 180 s for each of its messages; RAKO_PRJ_BUILD_CANCEL
 * from a third thread ends a build sooner. Once the close has returned, a
 * later open may reuse the handle. Blocks for that wait, then for the exit
 * request's answers (each bounded as for commands) and the waits above. */
RAKO_API int32_t RAKO_CALL RAKO_CloseConnection(int32_t h, unsigned char terminate);

/* ------------------------------------------------------------------ */
/* Raw transfer and host-side queues                                   */
/* ------------------------------------------------------------------ */

/* Builds a message in msg (out): header with nTotalLen = dataLength + 32,
 * nCode = code, nDataLen = dataLength, reserved words 0, then dataLength
 * bytes copied from data (in). msg must hold 32 + dataLength bytes.
 * Returns msg; null (and nothing written) for a null msg, a dataLength
 * above DRWIRE_MAX_DATA, or a positive dataLength without data. No
 * initialisation, no connection; any thread; does not block. */
RAKO_API DRWIRE_MSG* RAKO_CALL RAKO_CreateMsg(DRWIRE_MSG* msg, uint32_t code, uint32_t dataLength, const void* data);
/* Sends the message in msg (in/out, a whole DRWIRE_MSG of 32800 bytes) as
 * its header describes it and overwrites it with the IDE's response to it
 * (matched as "Owed answers" at the top says, by order and by the message
 * code). Its status is not examined; no error record is touched;
 * the log shows both messages.
 * SUCCESS when a response arrived; TIMEOUT when none came within 5000 ms;
 * FAILED when the exchange failed, also when the IDE takes nothing of the
 * request for 5000 ms (it stopped reading: the connection counts as lost,
 * one RAKO_CB_DISCONNECTED); INVALID_PARAM for a null msg or an nTotalLen
 * outside 32..32800. Worker check; waits like a command for a command of
 * another thread on h, then up to 5000 ms each for the send and the answer. */
RAKO_API int32_t RAKO_CALL RAKO_TxRxRaw(int32_t h, DRWIRE_MSG* msg);
/* Host-side queues of a connection, read by the functions below. They take
 * no connection lock, so another thread can follow a build or a download
 * while the thread that issued it is inside the command, and they have no
 * worker check. timeoutMs: 0 takes only a message already there, a negative
 * value (-1) waits without limit, else milliseconds. A wait, also one
 * without limit, ends with RAKO_STATUS_FAILED, the status of a handle that
 * names no connection, when the connection is closed or the library shut
 * down.
 *   Asynchronous queues 0, 1 and 2 (200 messages each), filled by the worker
 *   only while no notification callback is registered: queues 1 and 2 get
 *   every notification (the codes marked 1 in RAKO_MESSAGE_MAP); queue 0 the
 *   same except reports whose first data word is DBG_WAKE or DBG_SLEEP (the
 *   target's wake and sleep reports), so queue 0 serves a host that does not
 *   follow them. Each queue is read on its own: a host that reads only one
 *   may flush or ignore the others.
 *   Build-output queue (100 lines) and progress queue (100 reports): filled by
 *   the build and download commands (below), with or without a callback.
 * A message that finds its queue full is dropped for that queue only; the
 * older messages stay. Every queue is emptied when the connection is made
 * (at open and at a reconnect after a loss). */

/* Takes the oldest notification of asynchronous queue (0..2) into msg (out,
 * a whole DRWIRE_MSG of 32800 bytes: header and data as received).
 * SUCCESS; TIMEOUT when none came within timeoutMs; INVALID_PARAM for a
 * null msg or another queue number; CALLBACK_IN_USE when the connection has
 * a notification callback; FAILED when the connection is closed meanwhile.
 * Blocks up to timeoutMs. */
RAKO_API int32_t RAKO_CALL RAKO_ReadAsyncQ(int32_t h, int32_t queue, DRWIRE_MSG* msg, int32_t timeoutMs);
/* Empties asynchronous queue (0..2). SUCCESS; INVALID_PARAM for another
 * queue number; CALLBACK_IN_USE as above. Does not block. */
RAKO_API int32_t RAKO_CALL RAKO_FlushAsyncQ(int32_t h, int32_t queue);
/* Takes the oldest line of the build-output queue into text (out, at least
 * RAKO_TEXT_BUFFER_MIN bytes), zero-terminated, without line feed. The
 * queue gets the lines of builds and rebuilds (not cleans) that begin with
 * "compiling", "assembling", "linking", "Target not created" or "Program
 * Size:" (case-sensitive); it is emptied when a build, rebuild or clean
 * starts. Lines reach it a few at a time, each at the latest when the build
 * command next waits for the IDE. RAKO_GetBuildOutput has every line.
 * SUCCESS; TIMEOUT; INVALID_PARAM for a null text; BUFFER_TOO_SMALL for a
 * line of RAKO_TEXT_BUFFER_MIN characters or more (that line is lost);
 * FAILED when the connection is closed meanwhile. Blocks up to timeoutMs. */
RAKO_API int32_t RAKO_CALL RAKO_ReadBuildQ(int32_t h, char* text, int32_t timeoutMs);
/* Takes the oldest progress report (of RAKO_DBG_ENTER or
 * RAKO_PRJ_FLASH_DOWNLOAD; the queue is emptied when either starts):
 * *kind (out) RAKO_PBAR_INIT, _TEXT, _SET or _STOP; text (out, at least
 * RAKO_TEXT_BUFFER_MIN bytes) the report's text, zero-terminated.
 * SUCCESS; FAILED for a report of another kind (*kind unchanged, text still
 * written) or when the connection is closed meanwhile; TIMEOUT;
 * INVALID_PARAM for a null pointer; BUFFER_TOO_SMALL for a text of
 * RAKO_TEXT_BUFFER_MIN characters or more (that report is lost). Blocks up
 * to timeoutMs. */
RAKO_API int32_t RAKO_CALL RAKO_ReadPBarQ(int32_t h, int32_t* kind, char* text, int32_t timeoutMs);
/* *size (out): the bytes RAKO_GetBuildOutput needs now, text and terminator
 * (1 before any build). SUCCESS; INVALID_PARAM for a null size. No worker
 * check; waits until a running command on h (a build, for instance) has
 * ended, except inside a callback, where it takes the output so far. */
RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutputSize(int32_t h, uint32_t* size);
/* Copies the output of the last build, rebuild or clean into buffer (out,
 * size bytes): every piece of output followed by a line feed, then a zero
 * byte. The text is kept until the next build, rebuild or clean; reading
 * does not consume it. SUCCESS; BUFFER_TOO_SMALL when size is not larger
 * than the text (ask RAKO_GetBuildOutputSize); INVALID_PARAM for a null
 * buffer or a size of 0. Writes trace entries like a command; no worker
 * check; waits as RAKO_GetBuildOutputSize does. */
RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutput(int32_t h, char* buffer, uint32_t size);

/* ------------------------------------------------------------------ */
/* Traffic log                                                         */
/* ------------------------------------------------------------------ */

/* Switches the hex dump after each message entry (rawDump, starts off) and
 * the entry and exit lines of each call (functionTrace, starts on); 0 is
 * off, anything else on. A connection opened without log file and log
 * callback has no log, and nothing changes. SUCCESS. Worker check; does
 * not block. */
RAKO_API int32_t RAKO_CALL RAKO_LogControl(int32_t h, unsigned char rawDump, unsigned char functionTrace);

/* ------------------------------------------------------------------ */
/* General commands (simple; results and blocking as under "Commands")  */
/* ------------------------------------------------------------------ */

/* Ask the IDE to hide, show, restore, minimise or maximise its main window;
 * to lock or unlock its user interface. */
RAKO_API int32_t RAKO_CALL RAKO_GEN_HIDE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_SHOW(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_RESTORE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_MINIMIZE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_MAXIMIZE(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_LOCK(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_UNLOCK(int32_t h);
/* The DRWIRE version the IDE speaks: *major (out) = v / 100, *minor (out) =
 * v % 100 of its answer v; neither is written on failure. INVALID_PARAM when
 * either pointer is null; BUFFER_TOO_SMALL for an answer over 4 bytes. */
RAKO_API int32_t RAKO_CALL RAKO_GEN_DRWIRE_VERSION(int32_t h, uint32_t* major, uint32_t* minor);
/* Not offered: always RAKO_STATUS_NOT_SUPPORTED, sends nothing, no checks. */
RAKO_API int32_t RAKO_CALL RAKO_GEN_EXT_VERSION(void);

/* ------------------------------------------------------------------ */
/* Project commands (results and blocking as under "Commands")          */
/* ------------------------------------------------------------------ */

/* Loads a project. d (in): PRJDATA whose szNames holds the project file's
 * path with its terminator, nLen its length; len: bytes to send, 8 + nLen.
 * Leaves debug mode; complex, 180 s; then GEN_CPLX_COMPLETE. COMMAND_ERROR
 * with the IDE's reason when the load fails. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_LOAD(int32_t h, PRJDATA* d, uint32_t len);
/* Closes the project. Leaves debug mode; simple. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLOSE(int32_t h);
/* Add or delete a group: d (in) PRJDATA with szNames = the group name and
 * its terminator; len: bytes to send (8 + name length + 1).
 * Add or delete a file: szNames = group name, NUL, file name, NUL, NUL.
 * Leave debug mode; simple. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_GROUP(int32_t h, PRJDATA* d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_GROUP(int32_t h, PRJDATA* d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_FILE(int32_t h, PRJDATA* d, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_FILE(int32_t h, PRJDATA* d, uint32_t len);
/* Read or write an option item. o (in/out): the TRNOPT request, len bytes
 * sent; the answer is copied back over it, at most len bytes (len is also
 * the capacity). Leave debug mode; simple. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_OPTITEM(int32_t h, TRNOPT* o, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_OPTITEM(int32_t h, TRNOPT* o, uint32_t len);
/* Passes data (in, len bytes, the IDE's own layout) unchanged to the IDE.
 * Simple; does not leave debug mode. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CMD_PROGRESS(int32_t h, void* data, uint32_t len);
/* t (out): the debug target, nFlags bit 0 set for the simulator; at most 44
 * bytes. Simple; does not leave debug mode. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_DEBUG_TARGET(int32_t h, DBGTGTOPT* t);
/* t (in): the debug target to choose (44 bytes sent). Leaves debug mode;
 * simple. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_DEBUG_TARGET(int32_t h, DBGTGTOPT* t);
/* Enumerations of the project's groups, and of the files of one group
 * (group (in): an SSTR with the group's name, len bytes sent).
 * units (out): N units of RAKO_SSTR_UNIT (260) bytes; index (out): N
 * entries; *count: N on entry, the number of items M on success (unchanged
 * on failure). Item i (i < M) is the SSTR at unit index[i]; a name longer
 * than one unit spans several. At most N - 1 units (so at most N - 1 items)
 * are filled: the last unit always stays free. BUFFER_TOO_SMALL when the
 * items do not fit (the buffers are then partly written). Leave debug mode;
 * complex, 10 s per message; no GEN_CPLX_COMPLETE. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_GROUPS(int32_t h, SSTR* units, int32_t* index, int32_t* count);
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_FILES(int32_t h, SSTR* group, uint32_t len, SSTR* units, int32_t* index,
                                               int32_t* count);
/* *value (in/out): 4 bytes sent, the IDE's count of active files written
 * back. Leaves debug mode; simple. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ACTIVE_FILES(int32_t h, uint32_t* value);

/* ------------------------------------------------------------------ */
/* Build and download (results and blocking as under "Commands")        */
/* ------------------------------------------------------------------ */

/* Builds the project (rebuild not 0: rebuilds it). Leaves debug mode; first
 * empties the build output and the build-output queue. Complex, 180 s per
 * message, no overall limit; then GEN_CPLX_COMPLETE. Each output line goes
 * to the notification callback (RAKO_CB_BUILD_OUTPUT, on this thread), to
 * the build output (RAKO_GetBuildOutput) and, if it is one of the lines
 * listed at RAKO_ReadBuildQ, to the build-output queue.
 * A build that ran to its end returns SUCCESS whether it succeeded, warned,
 * failed or was cancelled: the outcome is in the error record (command
 * PRJ_BUILD_COMPLETE; status 0, DR_STATUS_BUILD_OK_WARNING,
 * DR_STATUS_BUILD_FAILED or DR_STATUS_BUILD_CANCELLED). FAILED for an
 * unknown completion code. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD(int32_t h, unsigned char rebuild);
/* Cleans the project; as RAKO_PRJ_BUILD, but no line goes to the
 * build-output queue, and only completion code BUILD_COMPLETE_CLEANED gives
 * SUCCESS (any other: FAILED, "Unknown build completion code"). */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLEAN(int32_t h);
/* Asks the IDE to cancel a running build: for another thread to call while
 * RAKO_PRJ_BUILD runs. Writes the request to the socket without the
 * connection lock and without waiting for an answer (its answer is owed,
 * and dropped when it comes: see "Owed answers"); always SUCCESS after the
 * checks, also when nothing was sent. Worker check; waits at most for a
 * request of another thread that is being written. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD_CANCEL(int32_t h);
/* Downloads the program to the target's flash. Leaves debug mode; first
 * empties the progress queue. Complex, 180 s per message; then
 * GEN_CPLX_COMPLETE. Progress reports go to the notification callback
 * (RAKO_CB_PBAR, on this thread) and to the progress queue
 * (RAKO_ReadPBarQ). COMMAND_ERROR with the IDE's reason when the download
 * fails. */
RAKO_API int32_t RAKO_CALL RAKO_PRJ_FLASH_DOWNLOAD(int32_t h);

/* ------------------------------------------------------------------ */
/* Debug run control (results and blocking as under "Commands")         */
/* ------------------------------------------------------------------ */

/* Enters debug mode (the IDE may download and verify the program first).
 * Empties the progress queue; progress reports go to RAKO_CB_PBAR (on this
 * thread) and the progress queue. Complex, 180 s per message; then
 * GEN_CPLX_COMPLETE. COMMAND_ERROR with the reason of a failed
 * verification, download or entry. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENTER(int32_t h);
/* Leaves debug mode: stops the target quietly, then waits for the exit and
 * 1000 ms more. Complex, 180 s per message; then GEN_CPLX_COMPLETE. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_EXIT(int32_t h);
/* Start or stop the target. Complex, 10 s per message; then
 * GEN_CPLX_COMPLETE. Where the target then stops (a breakpoint, a step) is
 * reported later as a notification: an ASYNC_MSG whose first data word is
 * DBG_STOP_EXECUTION, with a BPREASON behind its 8-byte prefix. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_START_EXECUTION(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STOP_EXECUTION(int32_t h);
/* *status (out): not 0 while the target runs, 0 when it is stopped.
 * INVALID_PARAM for a null pointer; BUFFER_TOO_SMALL for an answer over 4
 * bytes. Simple. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_STATUS(int32_t h, int32_t* status);
/* Reset the target, or step it (a source line, into a call, one
 * instruction, out of the function). Simple: they return when the IDE has
 * accepted the request; the target's stop comes later as a notification. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_RESET(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_HLL(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INTO(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INSTRUCTION(int32_t h);
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_OUT(int32_t h);
/* Wake the target (w (in): the 44-byte iWAKE, passed on unchanged;
 * INVALID_PARAM when null) or send it to sleep. Simple. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_WAKE(int32_t h, iWAKE* w);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SLEEP(int32_t h);

/* ------------------------------------------------------------------ */
/* Debug data access (simple; results and blocking as under "Commands") */
/* ------------------------------------------------------------------ */

/* Each takes a record (in/out) and len, which is both the number of bytes
 * sent and the capacity for the answer: the answer is copied over the start
 * of the record (bytes beyond it keep their contents; its length is not
 * reported). To read n bytes of memory pass an AMEM buffer of at least
 * 24 + n bytes and that size as len, although the request needs only 24.
 * INVALID_PARAM for a null record or a len of 0. A memory error inside an
 * answer (AMEM.nErr not 0) still gives SUCCESS: read nErr and nErrAddr.
 *   CALC_EXPRESSION: VSET, expression in str, result in val.
 *   VTR_GET / VTR_SET: VSET, register name in str; value in val.
 *   MEM_READ: AMEM nAddr, nBytes; answer with aBytes, or nErr and nErrAddr.
 *   MEM_WRITE: AMEM with aBytes; answer without data.
 *   SERIAL_GET: SERIO nChannel; answer with the characters read.
 *   SERIAL_PUT: SERIO with the characters to write; answer without data. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_CALC_EXPRESSION(int32_t h, VSET* v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_GET(int32_t h, VSET* v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_SET(int32_t h, VSET* v, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_READ(int32_t h, AMEM* m, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_WRITE(int32_t h, AMEM* m, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_GET(int32_t h, SERIO* s, uint32_t len);
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_PUT(int32_t h, SERIO* s, uint32_t len);

/* ------------------------------------------------------------------ */
/* Breakpoints and debug enumerations (as under "Commands")             */
/* ------------------------------------------------------------------ */

/* Create a breakpoint (p (in): BKPARM, len bytes sent) or change one
 * (c (in): BKCHG, len bytes sent). rsp (out): the resulting BKRSP; *rspLen
 * (in/out): its capacity on entry, the BKRSP's length on success. Complex,
 * 10 s per message; then GEN_CPLX_COMPLETE. SUCCESS when the IDE reports
 * the breakpoint created or redefined (create), or disabled, enabled or
 * deleted (change); COMMAND_ERROR for any other report; BUFFER_TOO_SMALL
 * when the BKRSP exceeds *rspLen. INVALID_PARAM for a null pointer. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_CREATE_BP(int32_t h, BKPARM* p, uint32_t len, BKRSP* rsp, uint32_t* rspLen);
RAKO_API int32_t RAKO_CALL RAKO_DBG_CHANGE_BP(int32_t h, BKCHG* c, uint32_t len, BKRSP* rsp, uint32_t* rspLen);
/* The enumerations below: *count holds the capacity N on entry and the
 * number of items on success (unchanged on failure; the buffers may then be
 * partly written). BUFFER_TOO_SMALL when the items do not fit, or an item is
 * longer than its slot (it is never cut). INVALID_PARAM for a null pointer.
 * Complex, 10 s per message; no GEN_CPLX_COMPLETE; debug mode is kept. */
/* Breakpoints: slots (out): N slots of RAKO_BKRSP_SLOT (540) bytes, item k
 * the BKRSP in slot k; index (out): N entries, index[k] = k. At most N - 1
 * breakpoints are returned. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUMERATE_BP(int32_t h, BKRSP* slots, int32_t* index, int32_t* count);
/* Call stack: req (in): iSTACKENUM (32 bytes sent); slots (out): N slots of
 * RAKO_STACK_SLOT (48) bytes, entry k in slot k. At most N entries. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_STACK(int32_t h, iSTACKENUM* req, STACKENUM* slots, int32_t* count);
/* Virtual registers: req (in): iVTRENUM (32 bytes sent); units (out): N
 * units of RAKO_AVTR_UNIT (45) bytes; index (out): N entries; register i is
 * the AVTR at unit index[i] and may span several units. At most N - 1 units
 * are filled. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_VTR(int32_t h, iVTRENUM* req, AVTR* units, int32_t* index, int32_t* count);
/* The source file and line of an address: req (in): ADRMTFL (40 bytes
 * sent); answer (out): the AFLMAP; *len (in/out): its capacity, then the
 * answer's length. BUFFER_TOO_SMALL when the answer exceeds *len. Simple. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_TOFILELINE(int32_t h, ADRMTFL* req, AFLMAP* answer, uint32_t* len);
/* Asks the IDE to show the code at an address: s (in/out): iSHOWSYNC, 40
 * bytes sent and at most 40 copied back. Simple. */
RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_SHOWCODE(int32_t h, iSHOWSYNC* s);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(readability-identifier-naming) */

#endif /* RAKO_H */
