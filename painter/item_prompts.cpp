/*
 * Shows the canvas's warnings and asks the user for a 16-bit number. The typed text is parsed
 * leniently from its start, then checked so that a zero meaning "no digits" is told apart from a
 * typed 0. Callers get an empty optional both for Cancel and for text that is not accepted.
 */
#include "painter/item_prompts.h"

#include <QLineEdit>

#include <algorithm>

#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "request/painter_warning.h"
#include "shell/common_dialogs.h"

namespace zolva::painter {

// The canvas's warnings, shown in the painter's warning box.
void CanvasWarning(int stringId)
{
    // The initialiser of a local static runs once, so the texts are registered on the first
    // warning, before PainterWarning is given the id.
    static const bool registered = [] {
        ui::registerStrings({
            {103, "A sort field or across field may not be based upon a computed value"},
            {104,
             "It is necessary to be in insert mode in order to add a field to the report; you are now being "
             "placed in insert mode"},
            {105, "A report request must have at least one noncomputed verb field or one sort field"},
            {106, "An across field must have at least one verb field or one sort field in its group"},
        });
        return true;
    }();
    (void)registered;
    request::PainterWarning(stringId);
}

// Skips blanks, takes one sign and stops at the first non-digit: " -12ab" gives -12, and no digits
// give 0.
std::int16_t LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    // The cap at 1048576 keeps long digit strings from overflowing. After wrapping, 70000 becomes
    // 4464, and a capped value becomes 0.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i].unicode() - u'0'), 1 << 20);
    // The value wraps to 16 bits as a 16-bit conversion keeps it.
    return static_cast<std::int16_t>(negative ? -value : value);
}

std::optional<std::int16_t> PromptNumber(const QString& text)
{
    const std::int16_t value = LeadingNumber(text);
    // Zero counts only when the text is exactly "0"; "00" or " 0" is refused like "abc".
    if (value != 0 || text == QLatin1String("0"))
        return value;
    return std::nullopt;
}

std::optional<std::int16_t> AskNumber(QWidget* parent, const QString& caption, const QString& prompt, int current)
{
    QString answer = QString::number(current);
    shell::CPromptDialog dialog(shell::dlg::PromptTemplate, parent, 0, &answer, caption, prompt);
    if (dialog.DoModal() != ui::IDOK)
        return std::nullopt;
    // Refused text brings the message once and ends the call; the prompt is not shown again.
    const std::optional<std::int16_t> value = PromptNumber(answer);
    if (!value)
        ui::messageBox(QStringLiteral("Please Enter A Numeric Value"), ui::MB_OK, QStringLiteral("Message"));
    return value;
}

}  // namespace zolva::painter
