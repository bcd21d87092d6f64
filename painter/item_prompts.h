// The one-line number prompts of the sort columns: the number of sort values shown (Limit) and
// the grouping interval (In Groups Of).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace zolva::painter {

// The leading number of a text as a 16-bit value: blanks, a sign and digits, the rest ignored;
// 0 when there are no digits.
std::int16_t LeadingNumber(const QString& text);

// The number a prompt's text stands for: none for a text that is not a number ("0" alone is the
// number 0, any other text with no leading digits is not one).
std::optional<std::int16_t> PromptNumber(const QString& text);

// Runs the prompt on the current value; the new value on OK with a number, none on Cancel or
// after "Please Enter A Numeric Value" for a text that is not one.
std::optional<std::int16_t> AskNumber(QWidget* parent, const QString& caption, const QString& prompt, int current);

// The canvas's warnings (103-106) in the painter's warning box.
void CanvasWarning(int stringId);

}  // namespace zolva::painter
