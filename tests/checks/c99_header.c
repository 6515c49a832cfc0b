/* The public header as a C99 host sees it: it must compile warning-free
 * under strict C99, and the C compiler must lay the records out as the wire
 * does. */
#include "RAKO.h"

#include <stddef.h>

#define RAKO_CHECK(name, cond) typedef char rako_check_##name[(cond) ? 1 : -1]

RAKO_CHECK(msg, sizeof(DRWIRE_MSG) == 32800 && offsetof(DRWIRE_MSG, aData) == 32);
RAKO_CHECK(sstr, sizeof(SSTR) == 260);
RAKO_CHECK(vset, sizeof(VSET) == 272);
RAKO_CHECK(bkparm, sizeof(BKPARM) == 1044);
RAKO_CHECK(bkrsp, sizeof(BKRSP) == 540);
RAKO_CHECK(stackenum, sizeof(STACKENUM) == 48);
RAKO_CHECK(avtr, offsetof(AVTR, value) == 32 && offsetof(AVTR, szName) == 44);
RAKO_CHECK(bpreason, sizeof(BPREASON) == 40 && offsetof(BPREASON, nPC) == 16);

/* Every callback type and a few exports, as a host would name them. */
static void RAKO_CALL on_notify(uint32_t user, int32_t type, void* data) {
    (void)user;
    (void)type;
    (void)data;
}

static void RAKO_CALL on_log(const char* text, int32_t length) {
    (void)text;
    (void)length;
}

RAKO_NOTIFY_CB rako_c99_notify = on_notify;
RAKO_LOG_CB rako_c99_log = on_log;
int32_t(RAKO_CALL* rako_c99_open)(const char*, int32_t*, int32_t*, const char*, int32_t, RAKO_NOTIFY_CB, uint32_t,
                                  const char*, unsigned char, RAKO_LOG_CB) = RAKO_OpenConnection;
DRWIRE_MSG*(RAKO_CALL* rako_c99_create)(DRWIRE_MSG*, uint32_t, uint32_t, const void*) = RAKO_CreateMsg;
const char*(RAKO_CALL* rako_c99_status_text)(int32_t) = RAKO_StatusText;
const char*(RAKO_CALL* rako_c99_message_name)(uint32_t) = RAKO_MessageName;
const char*(RAKO_CALL* rako_c99_remote_status_name)(uint32_t) = RAKO_RemoteStatusName;

/* The code and status lists expand in a C host as they do in the library. */
#define RAKO_C99_CODE(name, value, notification) {value, notification, #name},
const struct {
    uint32_t code;
    int notification;
    const char* name;
} kRakoC99Codes[] = {RAKO_MESSAGE_MAP(RAKO_C99_CODE)};
RAKO_CHECK(codes, sizeof kRakoC99Codes / sizeof kRakoC99Codes[0] > 100);
#define RAKO_C99_STATUS(name, value, text) text,
const char* rako_c99_status_texts[] = {RAKO_STATUS_MAP(RAKO_C99_STATUS)};
RAKO_CHECK(statuses, sizeof rako_c99_status_texts / sizeof rako_c99_status_texts[0] == RAKO_STATUS_COMMAND_ERROR + 1);
