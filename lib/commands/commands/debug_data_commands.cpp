// Debug data access: expressions, memory, virtual registers and serial
// channels. Each record is the request and, over its start, the answer.
#include "commands/command.h"

using rako::commands::CommandRow;
using rako::commands::run_record_export;

namespace {

constexpr CommandRow kCalcExpression{DBG_CALC_EXPRESSION};
constexpr CommandRow kMemRead{DBG_MEM_READ};
constexpr CommandRow kMemWrite{DBG_MEM_WRITE};
constexpr CommandRow kVtrGet{DBG_VTR_GET};
constexpr CommandRow kVtrSet{DBG_VTR_SET};
constexpr CommandRow kSerialGet{DBG_SERIAL_GET};
constexpr CommandRow kSerialPut{DBG_SERIAL_PUT};

}  // namespace

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_DBG_CALC_EXPRESSION(int32_t h, VSET* v, uint32_t len) {
    return run_record_export(h, kCalcExpression, v, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_READ(int32_t h, AMEM* m, uint32_t len) {
    return run_record_export(h, kMemRead, m, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_MEM_WRITE(int32_t h, AMEM* m, uint32_t len) {
    return run_record_export(h, kMemWrite, m, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_GET(int32_t h, VSET* v, uint32_t len) {
    return run_record_export(h, kVtrGet, v, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_VTR_SET(int32_t h, VSET* v, uint32_t len) {
    return run_record_export(h, kVtrSet, v, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_GET(int32_t h, SERIO* s, uint32_t len) {
    return run_record_export(h, kSerialGet, s, len);
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_SERIAL_PUT(int32_t h, SERIO* s, uint32_t len) {
    return run_record_export(h, kSerialPut, s, len);
}

}  // extern "C"
