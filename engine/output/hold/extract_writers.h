// The HOLD extract writers and the binary file access they share: each writer is called by the
// HOLD output pass as writer(context, status, phase), once per output line and once at the end.
#pragma once

#include <cstdint>

namespace zolva::engine::output {

// writer(context, status, phase): context is 0 at the first call of a request and counted up by
// the writer; status is cleared by the caller and left 0 or a failure code; phase is 0 to write
// the line now in the line buffer and the current row of ROWVAL, -1 to write trailers and close.
using ExtractWriter = void (*)(int32_t& context, int32_t& status, int32_t& phase);

// A writer as its steps, which runWriter calls in the order of that protocol: status cleared;
// start at the first call (context 0); nothing more once the writer is not active (it stopped
// early: a record limit, a component that would not open); then finish at phase -1, else row,
// after which context counts the row. A step that answers false ends the call with status as
// it left it (0, or the failure it reported).
struct WriterSteps {
    bool (*start)(int32_t& context, int32_t& status) = nullptr;
    bool (*active)() = nullptr;  // none: always active
    bool (*row)(int32_t& context, int32_t& status) = nullptr;
    void (*finish)(int32_t& context, int32_t& status) = nullptr;
};

inline void runWriter(const WriterSteps& steps, int32_t& context, int32_t& status, int32_t phase)
{
    status = 0;
    if (context == 0 && !steps.start(context, status))
        return;
    if (steps.active != nullptr && !steps.active())
        return;
    if (phase == -1) {
        steps.finish(context, status);
        return;
    }
    if (steps.row(context, status))
        ++context;
}

// HOLD FORMAT PARADOX, QUATTRO, SAS, SPSS, STATA, SYSTAT: the statistics-package transfer.
void statisticsTransferWriter(int32_t& context, int32_t& status, int32_t& phase);
// HOLD FORMAT DBASE2/DBASEII (dBASE II) and DBASE, DBASE3 … DBASEIV (dBASE III).
void dbaseWriter(int32_t& context, int32_t& status, int32_t& phase);
// HOLD FORMAT WKS, WK1, WRK, WR1 and EXCEL (BIFF2).
void worksheetWriter(int32_t& context, int32_t& status, int32_t& phase);

}  // namespace zolva::engine::output

extern "C" {

// HOLDIO operations beside the write of n > 0 bytes.
enum : int16_t {
    kHoldioCreate = 0,    // a new file, put in place (over any old one) when closed
    kHoldioOpen = -1,     // the existing file for writing in place from position 0; created when missing
    kHoldioClose = -2,    // close the handle (a created file takes its place) and set it to 0
    kHoldioDiscard = -3,  // close the handle, dropping a created file: the old file stays as it was
};

// The binary file access of the extract writers: path (zero-ended), operation, buffer, handle,
// result. Result 0 on success, the system's error number when a create, open, close or write
// fails, the count written when a write was short. A file made by create is written beside its
// name and renamed into place at close, so that a failed extract never leaves a half-written
// file where the old one was; a write that failed makes the close fail too.
void HOLDIO(const char* path, const int16_t* operation, const void* buffer, int16_t* handle, int16_t* result);

// HOLD FORMAT ZOLVA: the database description and the procedure ZOL$HOLD.ZEX that loads it.
void HLDLOD();

}  // extern "C"
