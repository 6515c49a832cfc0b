// Layout of every record as it travels on the wire: sizes and field offsets.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "RAKO.h"
#include "protocol/wire.h"

namespace {

// Holds the C records to the byte layout used on the wire. Two macros fill a table that pairs each
// measured size or offset with a literal number, and one test walks it. The other tests tie the
// enumeration constants to the records they count in, then check AVTR's bit fields in both
// directions, from fields to the first word and back, and a double read out of raw bytes. A change
// to a record's fields or packing therefore needs the literals here changed with it.
struct Layout {
    const char* what;
    size_t actual;
    size_t expected;
};

// The record's name becomes the label, so SIZE_OF(TVAL, 12) yields {"TVAL", sizeof(TVAL), 12}.
// Both macros are undefined again right after the table.
#define SIZE_OF(record, size) \
  Layout { #record, sizeof(record), size }
// Nested members work too: FIELD(VSET, str.szStr, 16) is labelled "VSET.str.szStr" and expects 16,
// which is str at 12 plus szStr at 4 within SSTR.
#define FIELD(record, field, offset) \
  Layout { #record "." #field, offsetof(record, field), offset }

// Records with a trailing variable part are checked by the offset of that
// part, which is the size of their fixed part.
const Layout kLayouts[] = {
    SIZE_OF(DRWIRE_MSG, 32800),
    FIELD(DRWIRE_MSG, nTotalLen, 0),
    FIELD(DRWIRE_MSG, nCode, 4),
    FIELD(DRWIRE_MSG, nDataLen, 8),
    FIELD(DRWIRE_MSG, nReserved1, 12),
    FIELD(DRWIRE_MSG, nReserved2, 16),
    FIELD(DRWIRE_MSG, nReserved3, 20),
    FIELD(DRWIRE_MSG, nReserved4, 28),
    FIELD(DRWIRE_MSG, aData, 32),

    SIZE_OF(SSTR, 260),
    FIELD(SSTR, nLen, 0),
    FIELD(SSTR, szStr, 4),

    SIZE_OF(TVAL, 12),
    FIELD(TVAL, vType, 0),
    FIELD(TVAL, value, 4),

    SIZE_OF(VSET, 272),
    FIELD(VSET, val, 0),
    FIELD(VSET, str, 12),
    FIELD(VSET, str.nLen, 12),
    FIELD(VSET, str.szStr, 16),

    FIELD(AMEM, nAddr, 0),
    FIELD(AMEM, nBytes, 8),
    FIELD(AMEM, nErrAddr, 12),
    FIELD(AMEM, nErr, 20),
    FIELD(AMEM, aBytes, 24),

    FIELD(SERIO, nChannel, 0),
    FIELD(SERIO, nReserved, 2),
    FIELD(SERIO, nCount, 4),
    FIELD(SERIO, aBytes, 8),

    SIZE_OF(BKPARM, 1044),
    FIELD(BKPARM, eType, 0),
    FIELD(BKPARM, nCount, 4),
    FIELD(BKPARM, nAccSize, 8),
    FIELD(BKPARM, nExprLen, 12),
    FIELD(BKPARM, nCmdLen, 16),
    FIELD(BKPARM, szText, 20),

    SIZE_OF(BKRSP, 540),
    FIELD(BKRSP, eType, 0),
    FIELD(BKRSP, nCount, 4),
    FIELD(BKRSP, bEnabled, 8),
    FIELD(BKRSP, nTickMark, 12),
    FIELD(BKRSP, nAddress, 16),
    FIELD(BKRSP, nExprLen, 24),
    FIELD(BKRSP, szExpr, 28),

    SIZE_OF(BKCHG, 40),
    FIELD(BKCHG, eChange, 0),
    FIELD(BKCHG, nTickMark, 4),
    FIELD(BKCHG, aReserved, 8),

    FIELD(PRJDATA, nLen, 0),
    FIELD(PRJDATA, nCode, 4),
    FIELD(PRJDATA, szNames, 8),

    FIELD(TRNOPT, eOption, 0),
    FIELD(TRNOPT, iTarget, 4),
    FIELD(TRNOPT, iGroup, 8),
    FIELD(TRNOPT, iFile, 12),
    FIELD(TRNOPT, iItem, 16),
    FIELD(TRNOPT, szBuffer, 20),

    SIZE_OF(DBGTGTOPT, 44),
    FIELD(DBGTGTOPT, nFlags, 0),
    FIELD(DBGTGTOPT, aReserved, 4),

    SIZE_OF(iSTACKENUM, 32),
    FIELD(iSTACKENUM, nFlags, 0),
    FIELD(iSTACKENUM, aReserved, 4),

    SIZE_OF(STACKENUM, 48),
    FIELD(STACKENUM, nItem, 0),
    FIELD(STACKENUM, nAdr, 4),
    FIELD(STACKENUM, nRetAdr, 12),
    FIELD(STACKENUM, aReserved, 20),

    SIZE_OF(ADRMTFL, 40),
    FIELD(ADRMTFL, nFlags, 0),
    FIELD(ADRMTFL, nAdr, 4),
    FIELD(ADRMTFL, aReserved, 12),

    FIELD(AFLMAP, nLine, 0),
    FIELD(AFLMAP, nAdr, 4),
    FIELD(AFLMAP, iFile, 12),
    FIELD(AFLMAP, iFunc, 16),
    FIELD(AFLMAP, aReserved, 20),
    FIELD(AFLMAP, szText, 40),

    SIZE_OF(iSHOWSYNC, 40),
    FIELD(iSHOWSYNC, nAdr, 0),
    FIELD(iSHOWSYNC, nFlags, 8),
    FIELD(iSHOWSYNC, aReserved, 12),

    SIZE_OF(iVTRENUM, 32),
    FIELD(iVTRENUM, nFlags, 0),
    FIELD(iVTRENUM, aReserved, 4),

    FIELD(AVTR, aReserved, 4),
    FIELD(AVTR, value, 32),
    FIELD(AVTR, szName, 44),

    SIZE_OF(BPREASON, 40),
    FIELD(BPREASON, aReserved, 0),
    FIELD(BPREASON, eReason, 12),
    FIELD(BPREASON, nPC, 16),
    FIELD(BPREASON, nAdr, 24),
    FIELD(BPREASON, nBpNum, 32),
    FIELD(BPREASON, nTickMark, 36),

    SIZE_OF(iWAKE, 44),
    FIELD(iWAKE, aBytes, 0),
};

#undef SIZE_OF
#undef FIELD

// EXPECT rather than ASSERT lets the loop finish, so one inserted field shows every offset it
// shifted, each with its label.
TEST(Records, SizesAndOffsetsMatchTheWire) {
    for (const Layout& l : kLayouts) EXPECT_EQ(l.actual, l.expected) << l.what;
}

// The constants are defined apart from the structs, so nothing but this test makes them move
// together when a record grows.
TEST(Records, EnumerationUnitsMatchTheRecords) {
    EXPECT_EQ(size_t(RAKO_SSTR_UNIT), sizeof(SSTR));
    // With szName at offset 44 this comes to 45 bytes, the last one being the terminator.
    EXPECT_EQ(size_t(RAKO_AVTR_UNIT), offsetof(AVTR, szName) + 1);  // an AVTR with an empty name
    EXPECT_EQ(size_t(RAKO_BKRSP_SLOT), sizeof(BKRSP));
    EXPECT_EQ(size_t(RAKO_STACK_SLOT), sizeof(STACKENUM));
    // 32 header bytes and 32768 bytes of aData make 32800.
    EXPECT_EQ(size_t(DRWIRE_MAX_MSG), sizeof(DRWIRE_MSG));
}

// The first word of an AVTR as it goes on the wire (little-endian).
uint32_t avtr_word(const AVTR& a) { return rako::wire::load_u32(&a); }

// C++ leaves the placement of bit fields to the implementation, so each field is set alone in a
// zeroed record and the whole word compared. Widths of 1, 8, 1, 1, 16 and 5 bits fill all 32, from
// bValue at bit 0 to nUnused at bits 27 to 31.
TEST(Records, AvtrBitFieldsSitAtTheirBits) {
    struct Case {
        const char* field;
        // A bit field has no address and no offsetof, hence a setter for each case instead of a
        // table offset.
        void (*set)(AVTR&);
        uint32_t word;
    };
    const Case cases[] = {
        {"bValue", [](AVTR& a) { a.bValue = 1; }, 0x00000001u},
        {"vtrType", [](AVTR& a) { a.vtrType = 0xFF; }, 0x000001FEu},
        {"vtrFrq", [](AVTR& a) { a.vtrFrq = 1; }, 0x00000200u},
        {"vtrClock", [](AVTR& a) { a.vtrClock = 1; }, 0x00000400u},
        {"vtrNo", [](AVTR& a) { a.vtrNo = 0xFFFF; }, 0x07FFF800u},
        {"nUnused", [](AVTR& a) { a.nUnused = 0x1F; }, 0xF8000000u},
        {"vtrType double, vtrNo 0x1234",
         [](AVTR& a) {
             // Two neighbours set together must not disturb each other: 0x1234 shifted by 11 gives
             // 0x0091A000, and the type goes in bits 1 to 8.
             a.vtrType = VTT_double;
             a.vtrNo = 0x1234;
         },
         (uint32_t(VTT_double) << 1) | (0x1234u << 11)},
    };
    for (const Case& c : cases) {
        AVTR a;
        std::memset(&a, 0, sizeof a);
        c.set(a);
        EXPECT_EQ(avtr_word(a), c.word) << c.field;
    }
}

TEST(Records, AvtrBitFieldsReadFromTheWireWord) {
    AVTR a;
    std::memset(&a, 0, sizeof a);
    // Bit 9 stays clear while bit 10 is set, so swapping vtrFrq and vtrClock would fail the checks
    // below.
    rako::wire::store_u32(&a, 1u | (uint32_t(VTT_uint64) << 1) | (1u << 10) | (0xBEEFu << 11));
    EXPECT_EQ(a.bValue, 1u);
    EXPECT_EQ(a.vtrType, uint32_t(VTT_uint64));
    EXPECT_EQ(a.vtrFrq, 0u);
    EXPECT_EQ(a.vtrClock, 1u);
    EXPECT_EQ(a.vtrNo, 0xBEEFu);
}

TEST(Records, DoubleValueSitsInBytesFourToEleven) {
    unsigned char bytes[sizeof(TVAL)] = {};
    const double pi = 3.141592653589793;
    // memcpy is needed because offset 4 need not be aligned for a double.
    std::memcpy(bytes + 4, &pi, sizeof pi);
    TVAL v;
    std::memcpy(&v, bytes, sizeof v);
    const double read = v.value.d;  // a copy: the packed member itself is not aligned
    EXPECT_EQ(read, pi);
}

}  // namespace
