// The painter's message boxes: caption "Report Painter", the text of a string id with its
// argument put in place of "%s".
#pragma once

#include <QString>

namespace zolva::request {

// The painter's string ids.
namespace msg {
inline constexpr int kPainterCaption = 100;
inline constexpr int kFieldNotFound = 300;
inline constexpr int kAggregateAfterSingular = 301;
inline constexpr int kOneSingularVerb = 302;
inline constexpr int kTooManyVerbs = 303;
inline constexpr int kMultipleVerbsInvalid = 304;
inline constexpr int kNotByField = 305;
inline constexpr int kNotVerbField = 306;
inline constexpr int kParseError = 307;
inline constexpr int kMasterFileError = 308;
inline constexpr int kHoldFormatInvalid = 309;
inline constexpr int kOverNotSupported = 310;
inline constexpr int kSettingError = 311;
inline constexpr int kTableSubheadNotSupported = 312;
// A phrase the painter cannot show and would lose at the next Save.
inline constexpr int kPhraseNotSupported = 313;
inline constexpr int kIncorrectPassword = 25036;
}  // namespace msg

// Registers the painter's texts with the program's string table (once is enough).
void RegisterRequestStrings();

// A warning box (exclamation icon) with the text of the id, "%s" replaced by the argument.
void PainterWarning(int stringId, const QString& argument = {});
// A question box (question icon, Yes and No); answers the button (6 = Yes).
int PainterQuestion(int stringId, const QString& argument = {});

}  // namespace zolva::request
