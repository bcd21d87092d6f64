// The forms library "vuzeza.dll" as the workbench calls it: its module, found by name, and
// the entries edit_form, close_form_painter and get_form_list. Here the library lists the
// forms of .frm files; painting forms is not available and edit_form says so plainly.
#pragma once

#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace zolva::forms {

// The module's name, which its failure boxes show.
inline constexpr const char* kFormsModuleName = "vuzeza.dll";
// The entries' names.
inline constexpr const char* kEditFormEntry = "edit_form";
inline constexpr const char* kCloseFormPainterEntry = "close_form_painter";
inline constexpr const char* kGetFormListEntry = "get_form_list";

// A form file is a text file (our own format). Each line that begins with the word
// FORM (any case) followed by a blank names one form: the rest of the line, blanks
// trimmed. The lines after it, up to the next FORM line, describe that form; the
// list ignores them. Lines starting with "*" are remarks.

// Called once the painter has ended its session with the form (the form tool then
// reports itself closed to its owner). edit_form answers 1 when a session began and
// 0 when none did; then the completion is never called.
using FormPainterCompletion = std::function<void()>;

// The entries, as the module exports them.
using EditFormEntry = int (*)(QWidget* mainWindow, FormPainterCompletion completion, const QString& formFile,
                              const QString& formName, const QString& procedureLine);
using CloseFormPainterEntry = void (*)();
// Fills buffer (when it is not empty) with the form names, one a line ending in "\n",
// cut to the buffer's size less one and always ending in a zero byte; formCount and
// textSize become the number of forms and the size of the whole text without the zero.
// Answers 1 when the file was read, 0 when it could not be (count and size then 0).
using GetFormListEntry = int (*)(QWidget* mainWindow, const QString& formFile, std::span<char> buffer, int* formCount,
                                 int* textSize);

// The names of the forms of a form file's text, in order.
QStringList formNamesOfText(const QString& text);

// The module handle: loads "vuzeza.dll" on construction and frees it on destruction.
// The application object holds one for the whole run; each form tool and form
// chooser holds its own.
class CFormPainterLink {
public:
    CFormPainterLink();
    ~CFormPainterLink();
    CFormPainterLink(const CFormPainterLink&) = delete;
    CFormPainterLink& operator=(const CFormPainterLink&) = delete;

    // The module handle as Windows gives it: above 32 when the module is loaded.
    unsigned handle() const { return handle_; }
    bool isLoaded() const { return handle_ > 32; }

    // The entry, found at the moment of use. When the module is not loaded or the
    // entry is missing, a stop box with no owner shows "vuzeza.dll" with the
    // entry's name as its caption, and the answer is null.
    EditFormEntry editForm() const;
    CloseFormPainterEntry closeFormPainter() const;
    GetFormListEntry getFormList() const;

private:
    // True when the entry can be called; otherwise the stop box has been shown.
    bool entry(const char* name) const;

    unsigned handle_ = 0;
};

// Whether the module can be loaded, and which entries it exports: all of them unless
// told otherwise. For tests of the failure paths, and for builds without the library.
void setFormsModuleAvailable(bool available);
void setFormsEntryAvailable(const char* entryName, bool available);

}  // namespace zolva::forms
