// The engine's data-file services: the command service (FILEDEF and STATE as lists of
// 8-character words), the FILEDEF query, FDEF, the DBF call, the file call and LNKXTM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include "platform/engine/message_numbers.h"

namespace zolva::engine {

// Answers of rtCommand.
inline constexpr int32_t kCommandDone = 0;
inline constexpr int32_t kCommandFileNotFound = 28;  // STATE: the file does not exist
inline constexpr int32_t kCommandRefusedCode = 24;   // the command's words cannot be used
inline constexpr int32_t kCommandUnknown = -3;       // not a command the engine runs

// The word that ends a command list.
inline constexpr std::string_view kCommandEnd = "????????";

// Command execution: runs an engine command given as words (8-character blank-padded words,
// or shorter ones), ended by "????????" or by the end of the list:
//   FILEDEF ddname DISK name type mode [RECFM F|FB|V|VB] [LRECL n]   (also DISK path)
//   FILEDEF ddname CLEAR
//   STATE name type mode          (0 when the file exists, else kCommandFileNotFound)
// A refused FILEDEF issues msg::kCommandRefused with the reason and answers
// kCommandRefusedCode; nothing is entered then.
int32_t rtCommand(std::span<const std::string_view> words);
// The same for a list held as one text of 8-character words one after the other.
int32_t rtCommandText(std::string_view packedWords);

// The file STATE finds for name, type and mode: NAME.TYPE without regard to case in the
// working directory and then along the search path (ZOLPATH). The mode ("*" or a letter) does
// not narrow the search: the files have no disk letters here.
std::optional<std::string> stateFile(std::string_view name, std::string_view type, std::string_view mode);

// The FILEDEF query: 1 when the ddname (8 characters, blank-padded) has a definition, else 0.
int32_t rtFiledefQuery(std::string_view ddname);

// The path the reader reads for a ddname: its FILEDEF's file; without one the default data
// file (the ddname as file name, type FTM, on the search path). Nothing when neither exists.
std::optional<std::string> dataFilePath(std::string_view ddname);

// FDEF: defines a disk file for a ddname. fileName is "NAME TYPE" (or "NAME TYPE MODE", or a
// path); recordFormat "FB"/"F" or "VB"/"V"; recordLength 0 = not given. The file is placed in
// the working directory unless STATE finds it elsewhere. Answers 0, or kCommandRefusedCode
// with message msg::kCommandRefused.
int32_t FDEF(std::string_view ddname, std::string_view fileName, int32_t recordLength, std::string_view recordFormat);

// The DBF-file call (ddname, ddname, 'F', 1, 'O', 1, 'D', status, int32 out). This engine reads
// fixed-format and comma-delimited files only: the call issues msg::kDbfNotRead with the ddname
// and answers status 1, out 0; the ddname stays without definition.
void rtDbfFile(std::string_view ddname, std::string_view fileName, char formatLetter, int32_t formatCount,
               char openLetter, int32_t openCount, char kindLetter, int32_t& status, int32_t& out);

// The file call (ordinal 185) for a ddname, made by the data-source set-up of every request:
// the reader drops what it kept of an earlier request, so the next read opens the ddname's
// file at its beginning. status is the word the
// caller's preceding step left; the answer is 0 when the ddname's file exists, else
// kCommandFileNotFound (no message: the reader reports it when it opens the file).
int32_t rtFileCall(std::string_view ddname, int32_t status);

// External routines LNKXTM can bind.
inline constexpr int32_t kRoutineBinarySearch = 1;  // "BNYSRC"
// LNKXTM: binds the external routine named (8 characters) into the 4 bytes of a code
// template (words 22-23 of a search node): its routine number as an int32. An unknown name
// writes 0, issues msg::kRoutineNotKnown and answers 1; else 0.
int32_t LNKXTM(std::span<std::byte> slot, std::string_view routine);
// The routine number a template slot holds (0 = none bound).
int32_t boundRoutine(std::span<const std::byte> slot);

}  // namespace zolva::engine
