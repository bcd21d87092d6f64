// The painter's message boxes and texts.
#include "request/painter_warning.h"

#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"

namespace zolva::request {
namespace {

// Puts the argument in place of the first "%s" only. A text without one comes back unchanged and
// the argument is dropped. Id 305 with SALES gives "Field 'SALES' is not a by field".
QString painterText(int stringId, const QString& argument)
{
    RegisterRequestStrings();
    QString text = ui::loadString(stringId);
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

}  // namespace

void RegisterRequestStrings()
{
    // The initialiser of a function-local static runs on the first call only, so the functions
    // here can call this before every box without registering twice. The bool is there just to
    // hang the registration on.
    static const bool registered = [] {
        ui::registerStrings({
            {msg::kPainterCaption, "Report Painter"},
            {msg::kFieldNotFound, "Cannot find field '%s'"},
            {msg::kAggregateAfterSingular, "An aggregate verb may not follow a singular verb"},
            {msg::kOneSingularVerb, "Only 1 singular verb is allowed"},
            {msg::kTooManyVerbs, "A maximum of 6 verbs is allowed"},
            {msg::kMultipleVerbsInvalid, "Multiple verb specification is invalid"},
            {msg::kNotByField, "Field '%s' is not a by field"},
            {msg::kNotVerbField, "Field '%s' is not a verb field"},
            {msg::kParseError, "Error parsing report request"},
            {msg::kMasterFileError, "Error parsing master file '%s'"},
            {msg::kHoldFormatInvalid, "'%s' is not a valid HOLD file format"},
            {msg::kOverNotSupported, "OVER is not currently supported."},
            {msg::kSettingError, "Error parsing '%s'"},
            {msg::kTableSubheadNotSupported, "On Table Subhead/Subfoot Not Supported"},
            {msg::kPhraseNotSupported, "%s is not currently supported."},
            {msg::kIncorrectPassword, "Incorrect Password"},
        });
        return true;
    }();
    (void)registered;
}

void PainterWarning(int stringId, const QString& argument)
{
    // C++ leaves the order of a call's arguments open, so the caption may be loaded before
    // painterText runs. Registering first puts both texts in the table whichever comes first.
    RegisterRequestStrings();
    ui::messageBox(painterText(stringId, argument), ui::MB_ICONEXCLAMATION | ui::MB_TASKMODAL,
                   ui::loadString(msg::kPainterCaption));
}

int PainterQuestion(int stringId, const QString& argument)
{
    // Registration comes first for the same reason as in PainterWarning: the caption load must not
    // depend on painterText having run.
    RegisterRequestStrings();
    return ui::messageBox(painterText(stringId, argument), ui::MB_ICONQUESTION | ui::MB_YESNO | ui::MB_TASKMODAL,
                          ui::loadString(msg::kPainterCaption));
}

}  // namespace zolva::request
